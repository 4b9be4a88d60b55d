// The List, Statistic and Setting pages' lists on a real window: drawn from
// the database, the word statistics rebuilt, ordered, searched and ticked,
// modules switched, deleted and saved, the current sentence found; the mouse
// and keys are the real ones (wxUIActionSimulator under Xvfb).
#include <wx/dcmemory.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/listrows.h"
#include "db/sentencerow.h"
#include "text/datetime.h"
#include "learning_support.h"
#include "ui/my_grid.h"
#include "common/window_support.h"

namespace fs = std::filesystem;

namespace {

class ListsTest : public LearnTest {
protected:
    // A button's tool tip would lie over its neighbour when that is clicked next.
    void SetUp() override {
        LearnTest::SetUp();
        wxToolTip::Enable(false);
    }
    void TearDown() override {
        wxToolTip::Enable(true);
        LearnTest::TearDown();
    }
    // The point x pixels into the cell of row r (column 0), on the screen.
    wxPoint cellPoint(wxGrid* grid, int row, int x, int y = 8) {
        grid->MakeCellVisible(row, 0);
        pump(20);
        const wxRect cell = grid->CellToRect(row, 0);
        const wxPoint scrolled = grid->CalcScrolledPosition(cell.GetPosition());
        return grid->GetGridWindow()->ClientToScreen(scrolled + wxPoint(x, y));
    }
    void doubleClickAt(const wxPoint& p) {
        pump(1200);  // not taken for the third click of the last double-click
        sim.MouseMove(p);
        pump(30);
        sim.MouseDblClick();
        pump(120);
    }
    // Types at the end of the field's text.
    void typeInto(wxTextCtrl* field, const std::string& text) {
        field->SetFocus();
        field->SetInsertionPointEnd();
        pump(20);
        sim.Text(text.c_str());
        pump(120);
    }
    // Answers the sentence on the board, as a solved puzzle would.
    void answer(int times) {
        for (int i = 0; i < times; ++i) {
            win->session.bDone = true;
            win->NextBtnClick();
        }
        pump(20);
    }
    int words() { return countOf("SELECT count(*) FROM wrdstt;"); }
    int tick(const std::string& word) {
        return dbDeals.getInt("SELECT istate FROM wrdstt WHERE twordd=?;", "istate", {word});
    }
    std::string wordAt(int row) {
        WordRow w;
        return readWord(dbDeals, win->wordOrder.idAt(dbDeals, row), w) ? w.twordd : "";
    }
    std::string switches() {
        std::string s;
        dbDeals.exec("SELECT isigns FROM sounds ORDER BY ididnt;",
                     [&](int, const char* const*, const char* const* v) { s += v[0]; });
        return s;
    }
    // The window shown at the top left on page.
    void openAt(int page) {
        openWindow();
        win->Move(0, 0);
        win->Raise();
        pump(50);
        goTo(page);
        pump(100);
    }
};

// What one cell of a grid's renderer draws, on a bitmap of the cell's size.
wxImage drawnCell(wxGrid* grid, int row) {
    const wxRect cell = grid->CellToRect(row, 0);
    wxBitmap bmp(cell.width, cell.height, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        wxGridCellAttrPtr attr = grid->GetOrCreateCellAttrPtr(row, 0);
        const wxGridCellRendererPtr renderer(grid->GetCellRenderer(row, 0));
        renderer->Draw(*grid, *attr, dc, wxRect(0, 0, cell.width, cell.height), row, 0, false);
    }
    return bmp.ConvertToImage();
}

::testing::AssertionResult colourAt(const wxImage& img, int x, int y, const wxColour& want, int tolerance = 6) {
    const wxColour got(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    if (std::abs(got.Red() - want.Red()) <= tolerance && std::abs(got.Green() - want.Green()) <= tolerance &&
        std::abs(got.Blue() - want.Blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got.GetAsString(wxC2S_CSS_SYNTAX)
                                         << ", expected " << want.GetAsString(wxC2S_CSS_SYNTAX);
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The bars and texts of a sentence list cell from the sentence's row.
TEST(SentenceCell, BarsAndTexts) {
    struct Case {
        double g;
        int irng2;
        double v;
        int width;
        SentenceBars bars;  // -1: mastered, grey without bars
    };
    const Case cases[] = {
        {50.0, 0, 0.0, 615, {102, 0, 0}},      // G at 50 on a 615-pixel cell
        {100.0, 8, 100.0, 615, {-1, -1, -1}},  // irng_2 8 counts as fully typed
        {100.0, 900, 100.0, 615, {-1, -1, -1}},
        {100.0, 450, 99.95, 615, {205, 102, 204}},
        {100.0, 8, 99.9, 615, {205, 0, 204}},  // 99.9 is not above 99.9: bars; nothing typed, none for I
        {40.0, 8, 0.0, 615, {82, 0, 0}},       // no ticked word: an empty typing bar, not a full one
        {130.0, -9, -5.0, 90, {30, 0, 0}},       // out of range stays within its third
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << " " << c.irng2 << " " << c.v);
        SentenceRow row;
        row.rgansw = c.g;
        row.irng_2 = c.irng2;
        row.rv_rtn = c.v;
        const SentenceBars b = sentenceBars(row, c.width);
        EXPECT_EQ(b.g, c.bars.g);
        EXPECT_EQ(b.i, c.bars.i);
        EXPECT_EQ(b.v, c.bars.v);
    }

    SentenceRow row;
    row.iaansw = 3;
    row.rgansw = 66.666;
    row.irng_2 = 450;
    row.rv_rtn = 12.5;
    row.iv_ord = 2;
    row.iplace = 1017;
    row.dtansw = "2024-03-01 12:00:00";
    row.dtansn = "2024-03-05 12:00:00";
    row.isound = 7;
    row.ididnt = 42;
    row.stract = std::string(85, 'x');
    const time_t now = GetTimeFromChar("2024-03-03 00:00:00");
    SentenceCellText t = sentenceCellText(row, now, false);
    EXPECT_EQ(t.figures, "A:  3 G:66.67  I:450 V:12.50  R:2    P:1017   D:2024-03-05 12:00:00    1.50");
    EXPECT_EQ(t.sentence, std::string(80, 'x') + "...");
    t = sentenceCellText(row, now, true);
    EXPECT_EQ(t.figures, "A:  3 G:66.67  I:450 V:12.50  R:2    P:1017   D:2024-03-05 12:00:00 7 42    1.50");

    // 84 bytes stay whole; a cut never splits a character.
    row.stract = std::string(84, 'y');
    EXPECT_EQ(sentenceCellText(row, now, false).sentence, row.stract);
    row.stract = std::string(79, 'z') + "\xc3\xa9" + std::string(10, 'z');
    EXPECT_EQ(sentenceCellText(row, now, false).sentence, std::string(79, 'z') + "...");
}

// The three renderers draw their rows from the database: the module's name
// and tick, the word's tick, the sentence's grey cell or its bars.
TEST_F(ListsTest, RenderersDrawTheirRows) {
    db->addModule("lesson1.mp3", true);
    db->addModule("lesson2.mp3", false);
    const int m = db->addModule("lesson3.mp3", true);
    db->addSentence(m, "", "Mastered in all three.", "");
    db->addSentence(m, "", "Half way in the puzzle.", "");
    dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=8, rv_rtn=100.0, iplace=1 WHERE stract LIKE 'Mastered%';");
    dbDeals.exec("UPDATE items2 SET rgansw=50.0, irng_2=0, rv_rtn=0.0, iplace=2 WHERE stract LIKE 'Half%';");
    db->addWord("ticked");
    db->addWord("plain");
    dbDeals.exec("UPDATE wrdstt SET istate=1 WHERE twordd='ticked';");
    openAt(kPageSetting);

    const wxColour green(0, 128, 0), white(255, 255, 255);
    // Modules: the short stroke of the tick runs from (240, 7) to (245, 15).
    wxImage on = drawnCell(win->grdMdlsList, 0), off = drawnCell(win->grdMdlsList, 1);
    EXPECT_TRUE(colourAt(on, 242, 11, green));
    EXPECT_TRUE(colourAt(on, 250, 9, green));  // the long stroke
    EXPECT_TRUE(colourAt(off, 242, 11, white));
    EXPECT_TRUE(colourAt(off, 250, 9, white));
    // The name without ".mp3": ink within the first 60 pixels, none after 100.
    auto inkIn = [](const wxImage& img, int x0, int x1) {
        int dark = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = x0; x < x1; ++x) dark += img.GetRed(x, y) < 128;
        return dark;
    };
    EXPECT_GT(inkIn(on, 2, 60), 10);
    EXPECT_EQ(inkIn(on, 100, 230), 0);
    // Past the last row: the background only.
    const wxImage none = drawnCell(win->grdMdlsList, 2);
    dbDeals.exec("DELETE FROM sounds WHERE ididnt=?;", nullptr, {static_cast<long long>(m)});
    EXPECT_EQ(inkIn(drawnCell(win->grdMdlsList, 2), 2, 300), 0);
    EXPECT_GT(inkIn(none, 2, 60), 10);

    // Words, alphabetical: "plain" has no tick, "ticked" has it 20 pixels further right.
    goTo(kPageStatistic);
    const wxImage ticked = drawnCell(win->grdWrdsStat, 1), plain = drawnCell(win->grdWrdsStat, 0);
    EXPECT_TRUE(colourAt(ticked, 262, 11, green));
    EXPECT_TRUE(colourAt(plain, 262, 11, wxColour(plain.GetRed(300, 11), plain.GetGreen(300, 11), plain.GetBlue(300, 11)), 3));

    // Sentences: the mastered one grey without bars, the other white with a
    // G bar of 102 pixels at the right end of a cell 615 pixels wide (614
    // inside the grid line), 4 pixels high with its top 7 above the bottom.
    goTo(kPageList);
    ASSERT_EQ(win->grdList->GetColSize(0), 615);
    const wxImage mastered = drawnCell(win->grdList, 0), half = drawnCell(win->grdList, 1);
    const int w = half.GetWidth(), h = half.GetHeight();
    const wxColour grey(244, 244, 244), darkBlue(7, 125, 180), lightBlue(112, 191, 228);
    EXPECT_TRUE(colourAt(mastered, 300, mastered.GetHeight() - 5, grey));
    EXPECT_TRUE(colourAt(mastered, w - 3, mastered.GetHeight() - 5, grey));
    EXPECT_TRUE(colourAt(half, w - 102, h - 6, darkBlue, 20));
    EXPECT_TRUE(colourAt(half, w - 1, h - 6, lightBlue, 20));
    EXPECT_TRUE(colourAt(half, w - 103, h - 6, white));
    EXPECT_TRUE(colourAt(half, w - 102, h - 7, darkBlue, 20));
    EXPECT_TRUE(colourAt(half, w - 102, h - 4, darkBlue, 20));
    EXPECT_TRUE(colourAt(half, w - 102, h - 8, white));
    EXPECT_TRUE(colourAt(half, w - 102, h - 3, white));
    EXPECT_TRUE(colourAt(half, w - 210, h - 6, white));  // I and V at 0: no bars
    // Due long ago: the greenish dot at the top right.
    EXPECT_TRUE(colourAt(half, w - 13, 7, wxColour(155, 238, 203), 12));
    EXPECT_TRUE(messages.entries.empty());
}

// A double-click anywhere in the sentence list (a cell or a row label)
// selects the sentence on the board and scrolls it into view.
TEST_F(ListsTest, DoubleClickFindsTheCurrentSentence) {
    const int m = db->addModule("Long.mp3");
    for (int i = 0; i < 60; ++i) db->addSentence(m, "", "Sentence number " + std::to_string(i) + " here.", "");
    openAt(kPageLearn);
    answer(1);
    // Today's sentence lies far down the list.
    dbDeals.exec("UPDATE items2 SET iplace=5000 WHERE ididnt=?;", nullptr, {static_cast<long long>(win->session.iTopItem)});
    goTo(kPageList);
    pump(100);
    const int want = ListOrder(kSentenceListOrder).rowOf(dbDeals, win->session.iTopItem);
    ASSERT_EQ(want, 59);

    doubleClickAt(cellPoint(win->grdList, 2, 300, 20));
    EXPECT_EQ(win->grdList->GetGridCursorRow(), want);
    EXPECT_TRUE(win->grdList->IsInSelection(want, 0));
    EXPECT_TRUE(win->grdList->IsVisible(want, 0, true));
    // On the screen the found row is marked, the one above it is not (a
    // point between the texts and the bars).
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const auto shown = [&](int row) {
        const std::string file = db->dir().file("cell.png");
        captureScreen(wxRect(cellPoint(win->grdList, row, 450, 40), wxSize(1, 1)), file);
        const wxImage img(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
        return img.IsOk() ? wxColour(img.GetRed(0, 0), img.GetGreen(0, 0), img.GetBlue(0, 0)) : wxColour();
    };
    const auto close = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) <= 30;
    };
    const wxColour marked(187, 187, 246);
    wxStopWatch watch;
    while (!close(shown(want), marked) && watch.Time() < 30000) pump(50);
    EXPECT_TRUE(close(shown(want), marked)) << shown(want).GetAsString(wxC2S_CSS_SYNTAX);
    EXPECT_TRUE(close(shown(want - 1), *wxWHITE)) << shown(want - 1).GetAsString(wxC2S_CSS_SYNTAX);

    // From a row label, after scrolling back to the top.
    win->grdList->MakeCellVisible(0, 0);
    pump(50);
    const wxRect label = win->grdList->GetGridRowLabelWindow()->GetScreenRect();
    doubleClickAt(label.GetPosition() + wxPoint(10, 10));
    EXPECT_EQ(win->grdList->GetGridCursorRow(), want);
    EXPECT_TRUE(win->grdList->IsVisible(want, 0, true));
    EXPECT_EQ(win->grdList->GetSelectedRows().size(), 1u);
}

// The word statistics: rebuilt by their button, shown in three orders,
// searched, ticked for typing and handed to the dictionary by double-clicks.
TEST_F(ListsTest, WordStatisticsRebuiltOrderedSearchedAndTicked) {
    const int m = db->addModule("Words.mp3");
    db->addSentence(m, "", "Zebras run, zebras eat, zebras sleep.", "");
    db->addSentence(m, "", "Monkeys eat bananas.", "");
    db->addSentence(m, "", "Lions don#*#t eat bananas; lions sleep.", "");
    db->addWord("vanished");  // no sentence holds it: it goes
    openAt(kPageStatistic);
    EXPECT_EQ(win->grdWrdsStat->GetNumberRows(), 1);

    clickButton(win->btnGetSttst);
    // bananas eat lions monkeys run sleep zebras
    EXPECT_EQ(words(), 7);
    EXPECT_EQ(win->grdWrdsStat->GetNumberRows(), 7);
    EXPECT_EQ(win->stWordsNum->GetLabel(), "7");
    EXPECT_EQ(wordAt(0), "bananas");
    EXPECT_EQ(wordAt(6), "zebras");

    // By occurrences (ties alphabetical), then by right typings.
    dbDeals.exec("UPDATE wrdstt SET ianswr=5 WHERE twordd='bananas';");
    clickButton(win->tglWrdStat2);
    EXPECT_FALSE(win->tglWrdStat1->GetValue());
    EXPECT_TRUE(win->tglWrdStat2->GetValue());
    EXPECT_FALSE(win->txtSearchWrd->IsEnabled());
    EXPECT_EQ(wordAt(0), "monkeys");
    EXPECT_EQ(wordAt(6), "zebras");  // 3, as "eat"; z after e
    EXPECT_EQ(wordAt(5), "eat");
    clickButton(win->tglWrdStat3);
    EXPECT_TRUE(win->tglWrdStat3->GetValue());
    EXPECT_FALSE(win->tglWrdStat2->GetValue());
    EXPECT_EQ(wordAt(6), "bananas");
    // A second click on the pressed button keeps its order.
    clickButton(win->tglWrdStat3);
    EXPECT_TRUE(win->tglWrdStat3->GetValue());
    EXPECT_EQ(wordAt(6), "bananas");

    // The search (alphabetical order): the first word not before the text.
    clickButton(win->tglWrdStat1);
    EXPECT_TRUE(win->txtSearchWrd->IsEnabled());
    typeInto(win->txtSearchWrd, "m");
    EXPECT_EQ(win->grdWrdsStat->GetGridCursorRow(), 3);  // monkeys
    EXPECT_TRUE(win->grdWrdsStat->IsInSelection(3, 0));
    typeInto(win->txtSearchWrd, "X");  // "mx": sorts after monkeys, before run; capitals find lower case
    EXPECT_EQ(win->grdWrdsStat->GetGridCursorRow(), 4);
    win->txtSearchWrd->ChangeValue("");
    typeInto(win->txtSearchWrd, "zz");  // after the last word: the last row
    EXPECT_EQ(win->grdWrdsStat->GetGridCursorRow(), 6);

    // Left of x 230 a double-click looks the word up; from 230 on it flips the tick.
    doubleClickAt(cellPoint(win->grdWrdsStat, 4, 229));
    EXPECT_EQ(tick("run"), 0);
    doubleClickAt(cellPoint(win->grdWrdsStat, 4, 230));
    EXPECT_EQ(tick("run"), 1);
    doubleClickAt(cellPoint(win->grdWrdsStat, 4, 280));
    EXPECT_EQ(tick("run"), 0);
    // In the order shown: row 0 by occurrences is "monkeys".
    clickButton(win->tglWrdStat2);
    doubleClickAt(cellPoint(win->grdWrdsStat, 0, 260));
    EXPECT_EQ(tick("monkeys"), 1);

    // A rebuild keeps the tick and the typings of words that still occur.
    clickButton(win->btnGetSttst);
    EXPECT_EQ(tick("monkeys"), 1);
    EXPECT_EQ(dbDeals.getInt("SELECT ianswr FROM wrdstt WHERE twordd='bananas';", "ianswr"), 5);
    EXPECT_EQ(words(), 7);
    EXPECT_TRUE(messages.entries.empty());
}

// The module list: switched by double-clicks and the two buttons, deleted
// after "Realy ?", its texts saved into Saved.
TEST_F(ListsTest, ModulesSwitchedDeletedAndSaved) {
    const int a = db->addModule("Alpha.mp3");
    const int b = db->addModule("Beta talk.mp3");
    db->addSentence(a, "", "Alpha one.", "");
    db->addSentence(a, "", "Alpha two.", "");
    db->addSentence(b, "", "It#*#s Beta.", "");
    dbDeals.exec("UPDATE items2 SET strtrn='Это бета.' WHERE isound=?;", nullptr, {static_cast<long long>(b)});
    bDebug = true;  // the button "Save texts for selected module" shows only then
    openAt(kPageSetting);
    ASSERT_TRUE(win->btnMdlSav->IsShownOnScreen());
    ASSERT_EQ(win->grdMdlsList->GetNumberRows(), 2);

    doubleClickAt(cellPoint(win->grdMdlsList, 1, 100));
    EXPECT_EQ(switches(), "10");
    EXPECT_TRUE(win->bModulesSetWasChanged);
    doubleClickAt(cellPoint(win->grdMdlsList, 1, 100));
    EXPECT_EQ(switches(), "11");  // twice: as before
    clickButton(win->btnUnsAllMdl);
    EXPECT_EQ(switches(), "00");
    clickButton(win->btnSelAllMdl);
    EXPECT_EQ(switches(), "11");

    // Saved texts of the selected module (the folder is made).
    ScratchDir out("lx-saved");
    {
        ChangeDir inOut(out.path());
        win->grdMdlsList->SetGridCursor(1, 0);
        clickButton(win->btnMdlSav);
    }
    EXPECT_EQ(fileText(out.path() / "Saved" / "Beta talk.txt"), "Saved\\Beta talk.txt\r\n\r\nIt's Beta.\r\n\r\n\r\n");
    EXPECT_EQ(fileText(out.path() / "Saved" / "Beta talk.txr"), "Saved\\Beta talk.txr\r\n\r\nЭто бета.\r\n\r\n\r\n");
    EXPECT_TRUE(messages.entries.empty());

    // A folder that cannot be made: said, not silent.
    {
        ChangeDir inOut(out.path());
        fs::remove_all(out.path() / "Saved");
        std::ofstream(out.path() / "Saved").put('x');  // a file where the folder would be
        clickButton(win->btnMdlSav);
    }
    ASSERT_EQ(messages.entries.size(), 1u);
    messages.entries.clear();

    // Deleting: No changes nothing; Yes takes the module and its sentences.
    std::vector<std::string> asked;
    bool yes = false;
    win->setAskYesNo([&](const wxString& text, const wxString& caption) {
        asked.push_back(std::string((caption + "|" + text).utf8_str()));
        return yes;
    });
    win->grdMdlsList->SetGridCursor(0, 0);
    clickButton(win->btnDelModl);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Realy ?|Are you sure to del module 'Alpha'?");
    EXPECT_EQ(countOf("SELECT count(*) FROM sounds;"), 2);
    EXPECT_EQ(countOf("SELECT count(*) FROM items2;"), 3);

    yes = true;
    win->bModulesSetWasChanged = false;
    clickButton(win->btnDelModl);
    EXPECT_EQ(countOf("SELECT count(*) FROM sounds;"), 1);
    EXPECT_EQ(countOf("SELECT count(*) FROM items2;"), 1);
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), 1);
    EXPECT_EQ(win->session.iItemN, 1);
    EXPECT_EQ(win->grdList->GetNumberRows(), 1);
    EXPECT_TRUE(win->bModulesSetWasChanged);

    // The only module left: everything empty.
    win->grdMdlsList->SetGridCursor(0, 0);
    clickButton(win->btnDelModl);
    EXPECT_EQ(countOf("SELECT count(*) FROM sounds;"), 0);
    EXPECT_EQ(countOf("SELECT count(*) FROM items2;"), 0);
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), 0);
    EXPECT_EQ(win->session.iItemN, 0);
    EXPECT_EQ(win->grdList->GetNumberRows(), 0);

    // Nothing selected: the row and the query are told, nothing is asked.
    clickButton(win->btnDelModl);
    EXPECT_EQ(asked.size(), 3u);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].caption, "Row:-1");
    // Back on the learning page the board is empty, not a deleted sentence.
    goTo(kPageLearn);
    pump(50);
    EXPECT_LT(win->session.iTopItem, 0);
}
