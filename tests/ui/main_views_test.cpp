// The main window with the views beside its board, driven with the real mouse
// under Xvfb: the Graphs page after answers (pan and zoom by dragging), the
// pictures and comments windows following the sentence on the board, the help
// button and the About page's link, and words handed to the dictionary plug-in
// (a recording stand-in, and the sample plug-in reading the installed
// English-Russian dictionary). LX_SHOTS=<folder> keeps screenshots.
#include <dlfcn.h>
#include <wx/bmpbuttn.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "db/modulezip.h"
#include "dict/DictW.h"
#include "dict_recorder.h"
#include "text/storedtext.h"
#include "ui/CommentsFrame.h"
#include "ui/images__frame.h"
#include "ui/learning_support.h"
#include "common/window_support.h"

namespace {

wxImage surfaceImage(wxMemoryDC& dc, wxBitmap& bitmap) {
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    return image;
}

// Pixels of (about) one colour in an image.
int countColour(const wxImage& image, unsigned char r, unsigned char g, unsigned char b, int tolerance = 24) {
    int n = 0;
    const unsigned char* p = image.GetData();
    for (long i = 0, end = long(image.GetWidth()) * image.GetHeight(); i < end; ++i, p += 3)
        if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) ++n;
    return n;
}

// A screenshot of a screen rectangle (with a margin) into $LX_SHOTS/name.
void screenshot(wxRect r, const std::string& name) {
    const char* shots = std::getenv("LX_SHOTS");
    if (!shots) return;
    pump(300);
    captureScreen(r.Inflate(4, 4).Intersect(wxRect(0, 0, 1280, 1024)), std::string(shots) + "/" + name);
}

// The sample plug-in's windows on screen.
wxTopLevelWindow* dictionaryPopup() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* t = wxDynamicCast(w, wxTopLevelWindow);
        if (t && t->IsShown() && !t->IsBeingDeleted() && t->GetTitle().StartsWith("ZUVire: ")) return t;
    }
    return nullptr;
}

wxHtmlWindow* findHtml(wxWindow* w) {
    if (auto* h = dynamic_cast<wxHtmlWindow*>(w)) return h;
    for (wxWindow* c : w->GetChildren())
        if (auto* h = findHtml(c)) return h;
    return nullptr;
}

bool hasCyrillic(const wxString& s) {
    for (const wxUniChar c : s)
        if (c.GetValue() >= 0x400 && c.GetValue() <= 0x4FF) return true;
    return false;
}

// The first link of an HTML view: the centre of its first word, in the
// page's coordinates (a container answers for its children, so only words count).
bool findLink(wxHtmlCell* cell, wxPoint& at) {
    for (; cell; cell = cell->GetNext()) {
        if (!cell->GetFirstChild() && cell->GetLink() && cell->GetWidth() > 0) {
            const wxPoint p = cell->GetAbsPos();
            at = {p.x + cell->GetWidth() / 2, p.y + cell->GetHeight() / 2};
            return true;
        }
        if (findLink(cell->GetFirstChild(), at)) return true;
    }
    return false;
}

}  // namespace

class MainViewsTest : public LearnTest {
protected:
    void TearDown() override {
        sim.MouseUp();
        sim.MouseUp(wxMOUSE_BTN_RIGHT);
        pump(10);
        LearnTest::TearDown();
    }
    // The window as the start-up builds it: the side windows exist before the
    // first sentence is shown. The browser is recorded.
    void openWithSideWindows() {
        openWindow();
        win->createSideWindows();
        win->setBrowser([this](const wxString& url) {
            opened.push_back(url);
            return true;
        });
        win->Move(0, 0);
        win->Raise();
        pump(50);
        win->ShowTopItem();
        pump(50);
    }
    // The sample module that ships with the program, as the first start adds it.
    void addSampleModule() { ASSERT_EQ(importModuleFile(dbDeals, "Data/Everyday.txt", 7), kAddOk); }
    int sentenceId(const std::string& text) {
        DbRows rows;
        dbDeals.exec("SELECT ididnt FROM items2 WHERE stract=?;", &rows, {AdjustString(text, false)});
        return rows.empty() ? -1 : std::atoi(rows.front()["ididnt"].c_str());
    }
    void showSentence(int id) {
        win->session.iTopItem = id;
        win->ShowTopItem();
        pump(50);
    }
    wxPoint onGraphs(int x, int y) const { return win->pnlGraphs->ClientToScreen(wxPoint(x, y)); }
    // Drags over the Graphs page from (x, y) by (dx, dy) in single pixels, as a hand would.
    void dragGraphs(int x, int y, int dx, int dy, wxMouseButton button) {
        sim.MouseMove(onGraphs(x, y));
        pump(40);
        sim.MouseDown(button);
        // On a loaded machine the first move could reach the window before
        // the press and a pixel of the drag was lost: let each settle.
        pump(100);
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int i = 1; i <= steps; ++i) {
            sim.MouseMove(onGraphs(x + dx * i / steps, y + dy * i / steps));
            pump(15);
        }
        pump(100);
        sim.MouseUp(button);
        pump(60);
    }

    // Two months of learning before today: about 30 answers a day, a score
    // rising from 8 to about 50, a few days without answers, a second module
    // added half-way.
    void addLearningHistory() {
        DbDeals::Transaction tx(dbDeals, DbDeals::Transaction::Immediate);
        const time_t now = std::time(nullptr);
        unsigned noise = 12345;
        int n = 0;
        for (int day = 60; day >= 2; --day) {
            if (day == 41 || day == 40 || (day >= 20 && day <= 25)) continue;
            const int answers = 22 + static_cast<int>((noise = noise * 1103515245u + 12345u) >> 16) % 16;
            for (int k = 0; k < answers; ++k, ++n) {
                const time_t when = now - day * 86400 + k * 120;
                std::tm tm{};
                localtime_r(&when, &tm);
                char text[32];
                std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
                const double score = 8.0 + 42.0 * (1.0 - std::exp(-n / 700.0)) + ((noise >> 8) % 100) / 100.0;
                noise = noise * 1103515245u + 12345u;
                dbDeals.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES (?, ?, ?, ?);", nullptr,
                             {score, static_cast<long long>(day > 30 ? 60 : 80), std::string(text),
                              static_cast<double>(answers)});
            }
        }
        tx.commit();
    }

    std::vector<wxString> opened;  // URLs handed to the browser
};

// ---------------------------------------------------------------- Graphs page

TEST_F(MainViewsTest, GraphsPageShowsTheAnswersAndPansAndZoomsUnderTheMouse) {
    // 80 sentences, 70 of them learned (typing half done): the score the
    // answers give continues the history's.
    const int m = db->addModule("Lesson.mp3");
    const std::vector<std::string> texts = {"red fox runs", "blue sky above", "green grass grows"};
    for (const std::string& t : texts) db->addSentence(m, "", t, "");
    for (int i = 0; i < 77; ++i) {
        const int id = db->addSentence(m, "", "learned sentence " + std::to_string(i), "");
        if (i < 70) dbDeals.exec("UPDATE items2 SET rgansw=100.0, igansw=7, irng_2=500 WHERE ididnt=" + std::to_string(id) + ";");
    }
    addLearningHistory();
    openWithSideWindows();
    const size_t before = win->session.vcAnswPn.size();
    ASSERT_GT(before, 1000u);

    // Three answers, each puzzle solved with the mouse.
    for (int i = 0; i < 3; ++i) {
        const std::string text = win->session.vcTopItem ? win->session.vcTopItem->stract : "";
        solveWithMouse(text);
        ASSERT_TRUE(win->btnNextSent->IsEnabled()) << text;
        clickButton(win->btnNextSent);
    }
    EXPECT_EQ(win->session.vcAnswPn.size(), before + 3) << "each answer's point reaches the view";
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), static_cast<int>(before + 3));

    goTo(kPageGraphs);
    pump(100);
    const wxImage shown = surfaceImage(*win->dcGraphs, *win->bmpGraphs);
    EXPECT_GT(countColour(shown, 255, 64, 64), 20) << "the score curve";
    EXPECT_GT(countColour(shown, 64, 64, 255), 20) << "the answers-per-day curve";
    EXPECT_GT(countColour(shown, 64, 160, 64, 8), 10) << "day marks";
    EXPECT_GT(countColour(shown, 64, 255, 64, 8), 10) << "the latest point";
    EXPECT_GT(countColour(shown, 224, 224, 224, 4), 200) << "grid and trend band";
    screenshot(win->GetScreenRect(), "graphs-page.png");

    // Dragging 10 pixels right with the left button moves the view back by
    // 10 x 500 / 0.2 x 0.01 = 250 answers; the level stays.
    const float start = win->graphs.fHorStart, level = win->graphs.fLvlPos;
    dragGraphs(400, 300, 10, 0, wxMOUSE_BTN_LEFT);
    EXPECT_NEAR(win->graphs.fHorStart, start - 250.0f, 0.01f);
    EXPECT_FLOAT_EQ(win->graphs.fLvlPos, level);
    const wxImage panned = surfaceImage(*win->dcGraphs, *win->bmpGraphs);
    EXPECT_NE(std::memcmp(shown.GetData(), panned.GetData(), size_t(shown.GetWidth()) * shown.GetHeight() * 3), 0)
        << "the picture was redrawn";

    // Dragging 10 pixels up with the right button stretches the values by 1.02 per pixel.
    const float scale = win->graphs.fLvlScale, horScale = win->graphs.fHorScale;
    dragGraphs(400, 300, 0, -10, wxMOUSE_BTN_RIGHT);
    EXPECT_NEAR(win->graphs.fLvlScale, scale * std::pow(1.02f, 10.0f), scale * 1e-4);
    EXPECT_FLOAT_EQ(win->graphs.fHorScale, horScale);
    // And 5 pixels right stretches the answers by 1.01 per pixel.
    dragGraphs(400, 300, 5, 0, wxMOUSE_BTN_RIGHT);
    EXPECT_NEAR(win->graphs.fHorScale, horScale * std::pow(1.01f, 5.0f), 1e-5);
    const wxImage zoomed = surfaceImage(*win->dcGraphs, *win->bmpGraphs);
    EXPECT_NE(std::memcmp(panned.GetData(), zoomed.GetData(), size_t(shown.GetWidth()) * shown.GetHeight() * 3), 0);
}

TEST_F(MainViewsTest, GraphsPageReloadsTheHistoryOnlyWhenTheTableGrew) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "one two", "");
    db->addHistory("2024-05-01 10:00:00", 20.0, 1);
    openWithSideWindows();
    ASSERT_EQ(win->session.vcAnswPn.size(), 1u);
    // A row the window did not write (another copy of the program, an import).
    db->addHistory("2024-05-02 10:00:00", 30.0, 1);
    goTo(kPageGraphs);
    EXPECT_EQ(win->session.vcAnswPn.size(), 2u);
    EXPECT_DOUBLE_EQ(win->session.vcAnswPn.back().dRating, 30.0);
    // Same count: the points in memory stay as they are.
    win->session.vcAnswPn.back().dRating = 31.0;
    goTo(kPageList);
    goTo(kPageGraphs);
    EXPECT_DOUBLE_EQ(win->session.vcAnswPn.back().dRating, 31.0);
}

// ---------------------------------------------------------------- pictures

TEST_F(MainViewsTest, PicturesButtonShowsTheSentencesPicturesWhole) {
    addSampleModule();
    openWithSideWindows();
    ASSERT_NE(win->picturesWindow(), nullptr);
    EXPECT_FALSE(win->picturesWindow()->IsShown()) << "hidden until its button is pressed";
    // The settings' default place and size, beside the main window.
    win->picturesWindow()->SetSize(win->GetScreenRect().GetRight() + 10, 0, 300, 600, 0);

    showSentence(sentenceId("What time is it?"));
    // Loaded while hidden, so the window is ready when it is shown.
    ASSERT_EQ(win->picturesWindow()->GetPictureCount(), 1);
    clickButton(win->btnShowImgs);
    ASSERT_TRUE(waitFor([&] { return win->picturesWindow()->IsShownOnScreen(); }));
    pump(200);
    const wxImage& clock = win->picturesWindow()->GetPicture(0);
    const wxSize panel = win->picturesWindow()->Panel()->GetClientSize();
    EXPECT_GE(clock.GetWidth(), kPictureMinWidth);
    EXPECT_LE(clock.GetWidth(), panel.x) << "the sample's pictures fit the window's default width";
    EXPECT_LE(clock.GetHeight(), panel.y);
    screenshot(win->GetScreenRect().Union(win->picturesWindow()->GetScreenRect()), "pictures-window.png");

    // The next sentence without pictures clears the window; one with them fills it again.
    showSentence(sentenceId("My name is Anna."));
    EXPECT_EQ(win->picturesWindow()->GetPictureCount(), 0);
    showSentence(sentenceId("Would you like a cup of tea?"));
    EXPECT_EQ(win->picturesWindow()->GetPictureCount(), 1);
    // No sentence at all (every module turned off): no pictures of another one.
    dbDeals.exec("UPDATE sounds SET isigns=0;");
    win->session.iTopItem = -1;
    win->ShowTopItem();
    pump(30);
    EXPECT_EQ(win->picturesWindow()->GetPictureCount(), 0);
    messages.entries.clear();  // "There is no selected lessons."

    clickButton(win->btnShowImgs);
    EXPECT_TRUE(waitFor([&] { return !win->picturesWindow()->IsShown(); }));
}

// ---------------------------------------------------------------- comments

TEST_F(MainViewsTest, CommentsButtonShowsTheTranslationWhichTheLearnerEditsAndSaves) {
    addSampleModule();
    openWithSideWindows();
    ASSERT_NE(win->commentsWindow(), nullptr);
    EXPECT_FALSE(win->commentsWindow()->IsShown());
    win->commentsWindow()->SetSize(0, win->GetScreenRect().GetBottom() + 10, 400, 100, 0);
    const int first = sentenceId("Good morning! How are you?");
    ASSERT_EQ(win->session.iTopItem, first);

    clickButton(win->btnShowCmnt);
    ASSERT_TRUE(waitFor([&] { return win->commentsWindow()->IsShownOnScreen(); }));
    wxTextCtrl* text = win->commentsWindow()->textView();
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("Доброе утро! Как дела?"));
    EXPECT_EQ(win->commentsWindow()->moduleId(), std::to_string(win->session.vcTopItem->isound.value_or(-1)));
    screenshot(win->GetScreenRect().Union(win->commentsWindow()->GetScreenRect()), "comments-window.png");

    // The learner adds a word at the end and saves.
    sim.MouseMove(text->GetScreenRect().GetBottomRight() - wxPoint(20, 10));
    pump(40);
    sim.MouseClick();
    pump(60);
    text->SetInsertionPointEnd();
    sim.Text(" ok");
    pump(100);
    ASSERT_EQ(text->GetValue(), wxString::FromUTF8("Доброе утро! Как дела? ok"));
    clickButton(win->commentsWindow()->saveButton());
    DbRows rows;
    dbDeals.exec("SELECT strtrn, dtedit FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(first)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["strtrn"], "Доброе утро! Как дела? ok");
    EXPECT_NE(rows[0]["dtedit"], "null");

    // The next sentence brings its own translation; the saved one comes back with its sentence.
    showSentence(sentenceId("What's your name?"));
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("Как тебя зовут?"));
    showSentence(first);
    EXPECT_EQ(text->GetValue(), wxString::FromUTF8("Доброе утро! Как дела? ok"));

    // No sentence: an empty window.
    dbDeals.exec("UPDATE sounds SET isigns=0;");
    win->session.iTopItem = -1;
    win->ShowTopItem();
    pump(30);
    EXPECT_TRUE(text->GetValue().empty());
    messages.entries.clear();

    clickButton(win->btnShowCmnt);
    EXPECT_TRUE(waitFor([&] { return !win->commentsWindow()->IsShown(); }));
}

// ---------------------------------------------------------------- the site

TEST_F(MainViewsTest, HelpButtonAndAboutLinksOpenTheHelpPageOrTheSite) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "one two", "");
    openWithSideWindows();

    // No site: the help page beside the program.
    clickButton(win->btnGoToSite);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], wxFileName::FileNameToURL(wxFileName(wxGetCwd() + "/Data/Help.htm")));

    // The About page's link opens the same page, and the page stays.
    goTo(kPageAbout);
    pump(100);
    wxPoint link;
    ASSERT_TRUE(findLink(win->htmlAbout->GetInternalRepresentation(), link)) << "the About page has a link";
    const wxString page = win->htmlAbout->ToText();
    int x0 = 0, y0 = 0;
    win->htmlAbout->CalcScrolledPosition(link.x, link.y, &x0, &y0);
    sim.MouseMove(win->htmlAbout->ClientToScreen(wxPoint(x0, y0)));
    pump(60);
    sim.MouseClick();
    pump(100);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(win->htmlAbout->ToText(), page) << "the link is not followed inside the page";

    // A site: its page, from every caller.
    settings.sSiteHost = L"127.0.0.1:8123";
    goTo(kPageLearn);
    clickButton(win->btnGoToSite);
    wxHtmlLinkEvent event(CommentsFrame::ID_HTMLWINDOW1, wxHtmlLinkInfo("http://elsewhere.example/"));
    win->commentsWindow()->onLinkClicked(event);
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[2], "http://127.0.0.1:8123/v_10_00_00_57.php");
    EXPECT_EQ(opened[3], opened[2]);
}

// ---------------------------------------------------------------- dictionary

TEST_F(MainViewsTest, DoubleClickedTileAndSelectedTextGoToThePlugIn) {
    dictionary = std::make_unique<Dictionary>(kRecorder);
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "Before it came \"Hello!\" and more.", "Cats sleep, dogs bark.", "After it.");
    openWithSideWindows();
    settings.iDictionary = 0;
    // The stand-in stays loaded for the rest of the run: its count goes on.
    const int calls = recorded() ? recorded()->calls : 0;

    // A tile on a row (a click on a tile in the pool would first snap it onto a row).
    const int k = poolTile("sleep,");
    ASSERT_GE(k, 0);
    dragTile(k, 20, 4);
    ASSERT_EQ(win->sentence.aWords[k].iRow, 0);
    pump(600);  // the drag's release is no first click of a double-click
    const wxPoint c = centre(k);
    moveTo(c.x, c.y);
    sim.MouseDblClick();
    pump(100);
    const RecordedShow* shown = recorded(kRecorder);
    ASSERT_NE(shown, nullptr) << "the plug-in was loaded from the given folder";
    ASSERT_EQ(shown->calls, calls + 1);
    EXPECT_STREQ(shown->word, "sleep");
    EXPECT_EQ(shown->handle, win->GetHandle());
    const wxPoint pointer = onScreen(c.x, c.y);
    EXPECT_EQ(shown->x, pointer.x + 20);
    EXPECT_EQ(shown->y, pointer.y - 20);
    EXPECT_EQ(win->sentence.aWords[k].iRow, 0) << "the tile stays";

    // A word selected in the text above the board (a double-click selects it).
    wxTextCtrl* field = win->txtBefore;
    const long at = field->GetValue().Find("Hello");
    ASSERT_NE(at, wxNOT_FOUND);
    const wxPoint word = field->PositionToCoords(at + 2);
    sim.MouseMove(field->ClientToScreen(word + wxPoint(2, field->GetCharHeight() / 2)));
    pump(60);
    sim.MouseDblClick();
    pump(150);
    ASSERT_EQ(shown->calls, calls + 2);
    EXPECT_STREQ(shown->word, "Hello");
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    EXPECT_EQ(from, to) << "the selection is cleared";

    // A click without a selection hands nothing over (late enough not to be
    // a triple click, which would select the line).
    pump(800);
    sim.MouseClick();
    pump(100);
    EXPECT_EQ(shown->calls, calls + 2);
}

TEST_F(MainViewsTest, DoubleClickedTileShowsItsRussianTranslationFromTheInstalledDictionary) {
    if (!wxFileExists("/usr/share/dictd/mueller7.index")) GTEST_SKIP() << "mueller7-dict is not installed";
    unsetenv("ZUVIRE_DICT_DIR");
    dictionary = std::make_unique<Dictionary>(std::string(LX_BINARY_DIR));  // the sample plug-in beside the program
    addSampleModule();
    openWithSideWindows();
    settings.iDictionary = 0;

    const int k = poolTile("morning!");
    ASSERT_GE(k, 0);
    dragTile(k, 20, 4);
    pump(600);
    const wxPoint c = centre(k);
    moveTo(c.x, c.y);
    sim.MouseDblClick();
    ASSERT_TRUE(waitFor([] { return dictionaryPopup() != nullptr; }, 5000));
    wxTopLevelWindow* popup = dictionaryPopup();
    EXPECT_EQ(popup->GetTitle(), "ZUVire: morning");
    wxHtmlWindow* html = findHtml(popup);
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(hasCyrillic(html->ToText())) << html->ToText();
    pump(300);
    screenshot(win->GetScreenRect().Union(popup->GetScreenRect()), "dictionary-window.png");
    sim.Char(WXK_ESCAPE);
    pump(100);
    // The plug-in's window goes with Esc or with the next click elsewhere.
    if (dictionaryPopup()) {
        moveTo(5, 5);
        sim.MouseClick();
    }
    EXPECT_TRUE(waitFor([] { return dictionaryPopup() == nullptr; }));
}
