// The learner's flow through the Learn page with the real mouse: a page
// switch and back keeps the board as it was left (and never leaves Next lit
// over a wrong line), a look-up by double-click leaves the tiles where they
// were, and the rating label shows every character of the score.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <tuple>
#include <vector>

#include "dict_recorder.h"
#include "learning_support.h"
#include "common/window_support.h"
#include "text/numbers.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

using Places = std::vector<std::tuple<int, int, int>>;  // x, y, row of every tile

class LearnFlow : public LearnTest {
protected:
    Places places() const {
        Places p;
        for (int i = 0; i < win->sentence.iWordsN; ++i) {
            const ELWord& t = win->sentence.aWords[i];
            p.emplace_back(t.iX, t.iY, t.iRow);
        }
        return p;
    }
    // Next is lit exactly over a right line.
    void expectNextMatchesTheLine() {
        const bool right = win->sentence.doCheckSentence();
        EXPECT_EQ(win->btnNextSent->IsEnabled(), right);
        EXPECT_EQ(win->session.bDone, right);
    }
};

}  // namespace

TEST_F(LearnFlow, APageSwitchKeepsTheBoardOfTheSameSentence) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Where is the old station?", "");
    db->addSentence(m, "", "It is over there.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);

    // Half an answer: two tiles on the first row.
    dragTile(poolTile("Where"), 20, 4);
    dragTile(poolTile("is"), 200, 4);
    const Places halfDone = places();
    for (int page : {kPageEdit, kPageList, kPageGraphs, kPageStatistic, kPageSetting, kPageAbout}) {
        SCOPED_TRACE(page);
        goTo(page);
        goTo(kPageLearn);
        EXPECT_EQ(win->session.iTopItem, first);
        EXPECT_EQ(places(), halfDone);
        expectNextMatchesTheLine();
    }

    // Solved: Next stays lit across a switch, and it records a solved answer.
    win->ShowTopItem();  // laid out afresh: every tile in the pool
    pump(20);
    solveWithMouse("Where is the old station?");
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    const Places solved = places();
    goTo(kPageEdit);
    goTo(kPageLearn);
    EXPECT_EQ(places(), solved);
    expectNextMatchesTheLine();
    clickButton(win->btnNextSent);
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(dbDeals.getInt(cFormat("SELECT igansw FROM items2 WHERE ididnt=%i;", first).c_str(), "igansw"), 1);
}

TEST_F(LearnFlow, AnotherSentenceAfterTheSettingPageStartsWithNextDark) {
    const int a = db->addModule("A.mp3");
    const int b = db->addModule("B.mp3");
    const int first = db->addSentence(a, "", "Good morning to you.", "");
    const int other = db->addSentence(b, "", "See you soon.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);
    solveWithMouse("Good morning to you.");
    ASSERT_TRUE(win->btnNextSent->IsEnabled());

    goTo(kPageSetting);
    dbDeals.exec("UPDATE sounds SET isigns=0 WHERE ididnt=?;", nullptr, {static_cast<long long>(a)});
    goTo(kPageLearn);
    ASSERT_EQ(win->session.iTopItem, other);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    EXPECT_FALSE(win->session.bDone);
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_EQ(win->sentence.aWords[i].iRow, -1) << i;
    win->NextBtnClick();
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);
}

TEST_F(LearnFlow, TypedWordsAndTheirBoxesSurviveAPageSwitch) {
    const int m = db->addModule("Lesson.mp3");
    const int id = db->addSentence(m, "", "Cats like warm milk.", "", 7);
    dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=10 WHERE ididnt=?;", nullptr, {static_cast<long long>(id)});
    for (const char* w : {"cats", "warm", "milk"})
        dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (3, 0, 1, ?);", nullptr,
                     {std::string(w)});
    openLearn();
    ASSERT_EQ(win->iActInpWN, 3);
    wxTextCtrl* box = win->typingBox(0);
    const wxString word = wxString::FromUTF8(win->sentence.aWords[win->ActInpWds[0]].cWord).Lower();
    box->SetFocus();
    pump(20);
    sim.Text(word.utf8_string().c_str());
    wxStopWatch watch;
    while (box->GetValue() != word && watch.Time() < 5000) pump(10);
    ASSERT_EQ(box->GetValue(), word);
    const Places typed = places();

    goTo(kPageList);
    goTo(kPageLearn);
    EXPECT_EQ(win->iActInpWN, 3);
    EXPECT_EQ(places(), typed);
    EXPECT_EQ(box->GetValue(), word);
    for (wxTextCtrl* b : win->typingBoxes()) EXPECT_TRUE(b->IsShown());
    EXPECT_TRUE(win->typingBox(1)->IsEmpty());
    expectNextMatchesTheLine();
}

TEST_F(LearnFlow, ADoubleClickLooksUpAndLeavesEveryTileWhereItWas) {
    dictionary = std::make_unique<Dictionary>(kRecorder);
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "Look this word up.", "");
    openLearn();
    settings.iDictionary = 0;
    // One tile on a row, the others in the pool: a double-click on either
    // kind moves nothing.
    dragTile(poolTile("word"), 20, 4);
    const Places before = places();
    const auto lookUps = [] { return recorded() ? recorded()->calls : 0; };
    for (const char* w : {"word", "Look", "up."}) {
        SCOPED_TRACE(w);
        int k = -1;
        for (int i = 0; i < win->sentence.iWordsN; ++i)
            if (win->sentence.aWords[i].cWord == w) k = i;
        ASSERT_GE(k, 0);
        // Two clicks that a loaded machine delivers too far apart make no
        // double-click but two clicks, which may move a tile as clicks do:
        // then the board is set back and the double-click tried again.
        bool lookedUp = false;
        for (int attempt = 0; attempt < 5 && !lookedUp; ++attempt) {
            for (int i = 0; i < win->sentence.iWordsN; ++i)
                std::tie(win->sentence.aWords[i].iX, win->sentence.aWords[i].iY, win->sentence.aWords[i].iRow) =
                    before[static_cast<size_t>(i)];
            win->ShowSentence();
            pump(700);  // no click before counts as the first of this double-click
            const int seen = lookUps();
            const wxPoint c = centre(k);
            moveTo(c.x, c.y);
            sim.MouseDblClick();
            wxStopWatch watch;
            while (lookUps() == seen && watch.Time() < 3000) pump(20);
            lookedUp = lookUps() > seen;
        }
        ASSERT_TRUE(lookedUp) << "no double-click came through";
        EXPECT_EQ(std::string(recorded()->word, recorded()->wordLength), w == std::string("up.") ? "up" : w);
        moveTo(board().x - 5, board().y - 5);
        EXPECT_EQ(places(), before);
        expectNextMatchesTheLine();
    }
}

namespace {

// The first and last columns of img that hold ink (a pixel much darker than
// the label's light background); {-1, -1} for none.
std::pair<int, int> inkColumns(const wxImage& img) {
    int first = -1, last = -1;
    for (int x = 0; x < img.GetWidth(); ++x)
        for (int y = 0; y < img.GetHeight(); ++y)
            if (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 3 * 110) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The label's text drawn whole, black on white, with the label's font: how
// wide its ink is when nothing cuts it.
int wholeInkWidth(const wxWindow* label, const wxString& text) {
    const wxSize size = label->GetTextExtent(text) + wxSize(20, 10);
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(label->GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, 10, 5);
    dc.SelectObject(wxNullBitmap);
    const auto [first, last] = inkColumns(bitmap.ConvertToImage());
    return last - first + 1;
}

}  // namespace

TEST_F(LearnFlow, TheRatingLabelShowsTheWholeScoreAsItGrows) {
    openLearn();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string file = db->dir().file("label.png");
    // As the score grows within one session: one digit, two, three.
    for (float score : {0.0f, 9.9999f, 34.6f, 65.368f, 100.0f}) {
        SCOPED_TRACE(score);
        win->session.fRating = score;
        win->ShowRating();
        const wxString label = win->stInfo->GetLabel();
        ASSERT_EQ(label, wxString::Format("%.4f", score));
        const int whole = wholeInkWidth(win->stInfo, label);
        // The screen shows the label's ink as wide as the whole text (give or
        // take the anti-aliased edges of its first and last digit: a cut
        // takes a whole digit), inside the label with a margin on both sides.
        std::pair<int, int> ink{-1, -1};
        wxRect r;
        wxStopWatch watch;
        do {
            pump(30);
            r = win->stInfo->GetScreenRect();
            captureScreen(r, file);
            ink = inkColumns(wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG));
        } while (ink.second - ink.first + 1 < whole - 4 && watch.Time() < 30000);
        EXPECT_GE(ink.second - ink.first + 1, whole - 4) << "the text is cut";
        EXPECT_GT(ink.first, 0);
        EXPECT_LT(ink.second, r.width - 1);
    }
}

TEST_F(LearnFlow, AMasteredSentenceWithoutTickedWordsSaysOnceHowToGetTyping) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Cats like warm milk.", "After.", 7);
    const int second = db->addSentence(m, "", "Dogs like cold water.", "Later.", 7);
    dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=10;");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->iActInpWN, 0);
    const wxString hint = win->txtAfter->GetValue();
    EXPECT_TRUE(hint.StartsWith("\nAfter.\n\n")) << hint;
    EXPECT_NE(hint.Find("Statistic page"), wxNOT_FOUND) << hint;
    // Once only.
    win->session.iTopItem = second;
    win->ShowTopItem();
    EXPECT_EQ(win->txtAfter->GetValue(), "\nLater.");
}

#ifdef __WXGTK__
TEST_F(LearnFlow, TheTextsAroundTheBoardShowNoCaret) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "Before.", "The middle one.", "After.");
    openLearn();
    for (wxTextCtrl* field : {win->txtBefore, win->txtAfter}) {
        GtkWidget* w = field->GetHandle();
        if (GTK_IS_SCROLLED_WINDOW(w)) w = gtk_bin_get_child(GTK_BIN(w));
        ASSERT_TRUE(GTK_IS_TEXT_VIEW(w));
        EXPECT_FALSE(gtk_text_view_get_cursor_visible(GTK_TEXT_VIEW(w)));
        EXPECT_FALSE(field->IsEditable());
    }
}
#endif
