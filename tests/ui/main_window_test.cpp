// The main window built on a real study database: what the constructor sets
// up, what each page does when it is shown, the Setting page's round trip
// through the settings, and the order of destruction.
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <cmath>

#include "main_window_support.h"
#include "sound/sound.h"
#include "ui/CommentsFrame.h"
#include "ui/resources.h"

#include <wx/weakref.h>

namespace {

// Compares only the red, green and blue values of each pixel, so images that differ only in alpha
// count as equal. Either bitmap being invalid, or the two sizes differing, gives false before any
// pixel is read.
bool sameImage(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
    // Both bitmaps are converted to images once, up front, so the pixel loop reads plain image
    // data.
    const wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
    for (int y = 0; y < ia.GetHeight(); ++y)
        for (int x = 0; x < ia.GetWidth(); ++x)
            if (ia.GetRed(x, y) != ib.GetRed(x, y) || ia.GetGreen(x, y) != ib.GetGreen(x, y) ||
                ia.GetBlue(x, y) != ib.GetBlue(x, y))
                return false;
    return true;
}

// A picture with at least one visible pixel (not the blank stand-in of a missing file).
bool hasInk(const wxBitmap& b) {
    // An invalid bitmap has no ink at all.
    if (!b.IsOk()) return false;
    const wxImage im = b.ConvertToImage();
    for (int y = 0; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x)
            if (!im.HasAlpha() || im.GetAlpha(x, y) > 0) return true;
    return false;
}

// Gives an empty string for a window with no tooltip, so comparisons simply fail instead of
// dereferencing a null tooltip.
wxString toolTip(wxWindow* w) { return w->GetToolTip() ? w->GetToolTip()->GetTip() : wxString(); }

// The column name is pasted straight into the SQL, so callers pass only literal column names. Rows
// come back in ididnt order, which the rating checks below take to be the order the sentences were
// added. A value that is not a number reads as 0 through atof.
std::vector<double> columnValues(DbDeals& dbDeals, const char* column) {
    DbRows rows;
    dbDeals.exec(std::string("SELECT ") + column + " FROM items2 ORDER BY ididnt;", &rows);
    std::vector<double> out;
    for (DbRow& r : rows) out.push_back(std::atof(r[column].c_str()));
    return out;
}

// Dark pixels of the first row of a list as its renderer draws it: the row's texts.
int inkOfFirstRow(wxGrid& grid) {
    // Draws into a 24-bit bitmap exactly one cell in size. Only the first row of column 0 is
    // measured, so the count reflects that row's text and not the rest of the list.
    wxBitmap bitmap(grid.GetColSize(0), grid.GetRowSize(0), 24);
    {
        // The memory DC lives only inside this block. The bitmap is released from it before
        // ConvertToImage reads the pixels.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // The smart pointer takes over the reference that GetCellRenderer hands back, so the
        // renderer is released when the block ends.
        const wxGridCellRendererPtr renderer(grid.GetCellRenderer(0, 0));
        const wxGridCellAttrPtr attr = grid.GetOrCreateCellAttrPtr(0, 0);
        // Drawn as not selected, so selection colours cannot add to or hide the dark pixels.
        renderer->Draw(grid, *attr, dc, wxRect(wxPoint(0, 0), bitmap.GetSize()), 0, 0, false);
    }
    const wxImage image = bitmap.ConvertToImage();
    int ink = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) ink += image.GetRed(x, y) < 100 && image.GetBlue(x, y) < 100;
    return ink;
}

}  // namespace

// ---------------------------------------------------------------- construction

TEST_F(MainWindowTest, ControlsCarryTheirPicturesToolTipsAndStates) {
    // Built on the fixture's database with nothing added, so every state checked here is the one
    // the constructor leaves.
    openWindow();
    struct Button {
        wxBitmapButton* b;
        const char* picture;
        const char* tip;
        bool enabled;
    };
    // Each bitmap button is listed with its expected label picture, tooltip and enabled state
    // straight after construction. The next-sentence, play-recording and recording buttons start
    // disabled.
    const Button buttons[] = {
        {win->btnNextSent, "Bmps/next_onn.png", "Next sentence", false},
        {win->btnShowAnsw, "Bmps/Teacher.png", "Show answer", true},
        {win->btnSwchRcrd, "Bmps/microphone_off.png", "Change mode", true},
        {win->btnPlayRcrd, "Bmps/Pupil.png", "Play recorded voice", false},
        {win->btnRecordng, "Bmps/Record2.png", "Start voice recording", false},
        {win->btnStopSnd, "Bmps/StopRecord.png", "Stop sound", true},
        {win->btnDoPlaySn, "Bmps/sound-off.png", "Play/Stop sound", true},
        {win->btnShowImgs, "Bmps/Ims.png", "Show/hide pictures", true},
        {win->btnShowCmnt, "Bmps/translate.png", "Show/Hide comment", true},
        {win->btnGoToSite, "Bmps/faq01.png", "Get online help", true},
        {win->btnSaveEdit, "Bmps/saveit.png", "Save changes", true},
        {win->btnAddMdl, "Bmps/add-icon2.png", "Add module", true},
        {win->btnSelAllMdl, "Bmps/selall.png", "Turn on all modules", true},
        {win->btnUnsAllMdl, "Bmps/unselall.png", "Turn off all modules", true},
        {win->btnMdlSav, "Bmps/saveit.png", "Save texts for selected module", true},
        {win->btnDelModl, "Bmps/quit-icon.png", "Delete selected module", true},
    };
    for (const Button& b : buttons) {
        // The tooltip names the failing button in the gtest output.
        SCOPED_TRACE(b.tip);
        EXPECT_EQ(toolTip(b.b), b.tip);
        EXPECT_EQ(b.b->IsEnabled(), b.enabled);
        // Checking for ink first keeps two pictures that both failed to load from passing the
        // sameImage check.
        EXPECT_TRUE(hasInk(b.b->GetBitmapLabel()));
        EXPECT_TRUE(sameImage(b.b->GetBitmapLabel(), lxBitmap(b.picture)));
    }
    // The disabled look has its own picture for these two buttons only; for the mode switch it is
    // the same microphone picture as its label.
    EXPECT_TRUE(sameImage(win->btnNextSent->GetBitmapDisabled(), lxBitmap("Bmps/next_off.png")));
    EXPECT_TRUE(sameImage(win->btnSwchRcrd->GetBitmapDisabled(), lxBitmap("Bmps/microphone_off.png")));

    // "Rating", and what it is the average of.
    EXPECT_TRUE(toolTip(win->stInfo).StartsWith("Rating: your score, the average of the puzzle, typing and speaking"))
        << toolTip(win->stInfo);
    // Every control of the Setting page says what it does.
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             win->txtAddSTime, win->chcSndPause, win->chkShowNextSntc, win->chkDoInpWords, win->txtMaxTimesPzzl,
             win->txtMaxWordInput, win->txtMaxVoiceRcrd, win->chkWorkWOldSntc, win->chcRecordingMod,
             win->chkAdjustSLevel, win->rbxDictionary, win->grdMdlsList->GetGridWindow(), win->grdList->GetGridWindow()})
        EXPECT_GT(toolTip(w).length(), 20u) << w->GetName();
    // The rating label uses 12 pt. The read-only sentence views below use 14 pt, and the edit
    // fields use 12 pt Tahoma.
    EXPECT_EQ(win->stInfo->GetFont().GetPointSize(), 12);
    // The Learn page's before and after views can be scrolled but not typed into, and they sit on
    // a light grey background.
    for (wxTextCtrl* t : {win->txtBefore, win->txtAfter}) {
        EXPECT_FALSE(t->IsEditable());
        EXPECT_TRUE(t->IsMultiLine());
        EXPECT_EQ(t->GetFont().GetPointSize(), 14);
        EXPECT_EQ(t->GetBackgroundColour(), wxColour(244, 244, 244));
    }
    for (wxTextCtrl* t : {win->txtEditBefore, win->txtEditSentence, win->txtEditAfter}) {
        EXPECT_TRUE(t->IsEditable());
        EXPECT_TRUE(t->IsMultiLine());
        EXPECT_EQ(t->GetFont().GetPointSize(), 12);
        EXPECT_TRUE(t->GetFont().GetFaceName().StartsWith("Tahoma"));
    }

    // The three sort toggles for the word statistics. Only the alphabetical one starts pressed.
    const std::tuple<wxToggleButton*, const char*, const char*, bool> toggles[] = {
        {win->tglWrdStat1, "ABC", "By alphabetical order", true},
        {win->tglWrdStat2, "123", "Bu number of occurrences", false},
        {win->tglWrdStat3, "Inp", "By number of typing", false},
    };
    for (const auto& [t, label, tip, pressed] : toggles) {
        EXPECT_EQ(t->GetLabel(), label);
        EXPECT_EQ(toolTip(t), tip);
        EXPECT_EQ(t->GetValue(), pressed);
    }
    // These are the Statistic labels right after construction, before that page is shown.
    // StatisticAndGraphsPages checks that showing the page replaces them with the counts.
    EXPECT_EQ(win->stSentsNum->GetLabel(), "1");
    EXPECT_EQ(win->stWordsNum->GetLabel(), "5");
    EXPECT_EQ(win->btnGetSttst->GetLabel(), "Get words statistic");

    // The counts are asserted first so the index loops cannot read past the end of a choice.
    ASSERT_EQ(win->chcSndPause->GetCount(), 5u);
    const char* pauses[] = {"Not", "2 s", "5 s", "10 s", "20 s"};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(win->chcSndPause->GetString(i), pauses[i]);
    ASSERT_EQ(win->chcRecordingMod->GetCount(), 3u);
    const char* modes[] = {"With puzzle", "Puzzle is done", "Only recording"};
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(win->chcRecordingMod->GetString(i), modes[i]);
    // Each choice and the radio box start on their first item.
    EXPECT_EQ(win->chcSndPause->GetSelection(), 0);
    EXPECT_EQ(win->chcRecordingMod->GetSelection(), 0);
    ASSERT_EQ(win->rbxDictionary->GetCount(), 2u);
    EXPECT_EQ(win->rbxDictionary->GetString(0), "DIZedadaruzu");
    EXPECT_EQ(win->rbxDictionary->GetString(1), "Ctrl+C, Ctrl+C (Lingvo etc.)");
    EXPECT_EQ(win->rbxDictionary->GetSelection(), 0);
    EXPECT_TRUE(win->chkShowNextSntc->GetValue());
    EXPECT_TRUE(win->chkDoInpWords->GetValue());
    EXPECT_FALSE(win->chkWorkWOldSntc->GetValue());
    EXPECT_FALSE(win->chkAdjustSLevel->GetValue());
    // The numeric fields stay empty until the Setting page is shown and SetParameters fills them.
    for (wxTextCtrl* t : {win->txtAddSTime, win->txtMaxTimesPzzl, win->txtMaxWordInput, win->txtMaxVoiceRcrd})
        EXPECT_TRUE(t->IsEmpty());
}

TEST_F(MainWindowTest, GridsAreSetUpAndSizedFromTheDatabase) {
    // Two modules are added, but only the first gets sentences. The module list still shows both,
    // whatever the second argument to addModule means.
    const int m = db->addModule("Lesson one.mp3");
    db->addModule("Lesson two.mp3", false);
    for (int i = 0; i < 3; ++i) db->addSentence(m, "", "Sentence " + std::to_string(i), "");
    db->addWord("hello");
    db->addWord("world");
    openWindow();

    // The sentence list has one row per sentence, 3 here, and 50 px is the default height that
    // each row takes. The word list has one row per word.
    EXPECT_EQ(win->grdList->GetNumberRows(), 3);
    EXPECT_EQ(win->grdList->GetDefaultRowSize(), 50);
    EXPECT_EQ(win->grdList->GetRowSize(0), 50);
    EXPECT_EQ(win->grdWrdsStat->GetNumberRows(), 2);
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), 2);

    struct Look {
        wxGrid* g;
        const char* label;
        int width, labelHeight, rowLabelWidth;
    };
    // The expected column label, column width, label height and row-label width of each of the
    // three lists.
    const Look looks[] = {{win->grdList, "Sentences", 615, 30, 40},
                          {win->grdWrdsStat, "Word", 310, 20, 50},
                          {win->grdMdlsList, "Module name", 310, 20, 50}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(l.g->GetNumberCols(), 1);
        EXPECT_EQ(l.g->GetColLabelValue(0), l.label);
        EXPECT_EQ(l.g->GetColSize(0), l.width);
        EXPECT_EQ(l.g->GetColLabelSize(), l.labelHeight);
        EXPECT_EQ(l.g->GetRowLabelSize(), l.rowLabelWidth);
        // None of the lists can be edited or resized by the mouse: not by cell, column, row or
        // whole grid.
        EXPECT_FALSE(l.g->IsEditable());
        EXPECT_TRUE(l.g->GridLinesEnabled());
        EXPECT_FALSE(l.g->CanDragColSize(0));
        EXPECT_FALSE(l.g->CanDragRowSize(0));
        EXPECT_FALSE(l.g->CanDragColMove());
        EXPECT_FALSE(l.g->CanDragGridSize());
    }
    // Only the sentence list has its selection mode checked; it selects single cells.
    EXPECT_EQ(win->grdList->GetSelectionMode(), wxGrid::wxGridSelectCells);
}

TEST_F(MainWindowTest, MissingFacesFallBackToFontsOfTheSameKind) {
    openWindow();
    wxBitmap bmp(50, 50);
    // The DC has a bitmap selected, so the text extents below are measured with the real font.
    wxMemoryDC dc(bmp);
    // The sentence list asks for Lucida Console: whatever face serves it must be monospaced.
    dc.SetFont(win->grdList->GetDefaultCellFont());
    // In a monospaced face, four narrow letters are exactly as wide as four wide ones.
    EXPECT_EQ(dc.GetTextExtent("iiii").x, dc.GetTextExtent("WWWW").x);
    EXPECT_EQ(win->grdList->GetDefaultCellFont().GetPointSize(), 12);
    // Tahoma stands for a proportional sans-serif face.
    dc.SetFont(win->txtEditSentence->GetFont());
    // A proportional face makes "iiii" narrower than "WWWW".
    EXPECT_LT(dc.GetTextExtent("iiii").x, dc.GetTextExtent("WWWW").x);
}

TEST_F(MainWindowTest, BoardSurfacesTypingFieldsAndTimers) {
    openWindow();
    // A DC with no bitmap is enough to measure text. The row step is the height of "III" in a 16
    // pt default font plus 20; a 19 px text height gives a step of 39.
    wxMemoryDC measure;
    measure.SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    EXPECT_EQ(win->iVStep, measure.GetTextExtent("III").GetHeight() + 20);
    EXPECT_EQ(win->dcWords->GetFont().GetPointSize(), 16);
    // The sizes are asserted first so every pixel read below stays inside the 1000 by 500 board
    // bitmaps.
    ASSERT_EQ(win->bmpWords->GetSize(), wxSize(1000, 500));
    ASSERT_EQ(win->bmpWordsBack->GetSize(), wxSize(1000, 500));
    ASSERT_EQ(win->bmpGraphs->GetSize(), wxSize(1000, 600));
    EXPECT_EQ(win->dcGraphs->GetFont().GetPointSize(), 10);

    // Ruled paper: grey lines on the row borders, pale yellow between them.
    wxColour c;
    // Walks every row border up to y 499, the last row of the 500 px back bitmap. With a step of
    // 39 that is rows 1 to 12, at y 39 up to 468.
    for (int row = 1; row * win->iVStep <= 499; ++row) {
        ASSERT_TRUE(win->dcWordsBack->GetPixel(400, row * win->iVStep, &c));
        EXPECT_EQ(c, wxColour(208, 208, 208)) << "line " << row;
        // Half a step above each line is the paper colour. Its blue may lie anywhere from 224 to
        // 230; red and green must be exactly 255.
        ASSERT_TRUE(win->dcWordsBack->GetPixel(400, row * win->iVStep - win->iVStep / 2, &c));
        EXPECT_EQ(c.Red(), 255);
        EXPECT_EQ(c.Green(), 255);
        EXPECT_GE(c.Blue(), 224);
        EXPECT_LE(c.Blue(), 230);
    }
    // The top strip above the first line has the exact paper colour.
    ASSERT_TRUE(win->dcWordsBack->GetPixel(400, 1, &c));
    EXPECT_EQ(c, wxColour(255, 255, 230));
    // The empty board shows the same paper.
    wxColour board;
    // The visible board starts as a copy of the back bitmap, so the first ruled line shows there
    // too.
    ASSERT_TRUE(win->dcWords->GetPixel(400, win->iVStep, &board));
    EXPECT_EQ(board, wxColour(208, 208, 208));

    // Typing box 0 stands furthest right, at x 210; each later box stands 100 px further left.
    const wxPoint places[] = {{210, 20}, {110, 20}, {10, 20}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(win->typingBox(i), nullptr);
        EXPECT_EQ(win->typingBox(i)->GetParent(), win->pnlWords);
        EXPECT_EQ(win->typingBox(i)->GetPosition(), places[i]);
        // The typing boxes are hidden until a typing task shows them, and they use the same 16 pt
        // font as the board.
        EXPECT_FALSE(win->typingBox(i)->IsShown());
        EXPECT_EQ(win->typingBox(i)->GetFont().GetPointSize(), 16);
    }

    ASSERT_NE(win->tmRecord, nullptr);
    ASSERT_NE(win->tmPlay, nullptr);
    // The two timers have fixed ids, 5999 and 6000, and the window as their owner, so their timer
    // events go to the main window. Neither runs after construction.
    EXPECT_EQ(win->tmRecord->GetId(), 5999);
    EXPECT_EQ(win->tmPlay->GetId(), 6000);
    EXPECT_EQ(win->tmRecord->GetOwner(), win);
    EXPECT_EQ(win->tmPlay->GetOwner(), win);
    EXPECT_FALSE(win->tmRecord->IsRunning());
    EXPECT_FALSE(win->tmPlay->IsRunning());
}

TEST_F(MainWindowTest, RatingLabelAndDebugOnlyButtons) {
    // One history row with a rating of 42.5. The trailing argument is not checked here.
    db->addHistory("2024-05-01 10:00:00", 42.5, 3);
    struct Case {
        bool debug;
        const char* label;
    };
    // Without debug the label shows the rating with four decimals. With debug a second number is
    // appended, -1.0 here, the same value as session.fDayToAimPrev.
    for (const Case c : {Case{false, "42.5000"}, Case{true, "42.5000 -1.0"}}) {
        SCOPED_TRACE(c.debug);
        // The debug flag is set before the window is built, since the buttons' visibility is
        // checked straight after construction.
        bDebug = c.debug;
        openWindow();
        EXPECT_EQ(win->stInfo->GetLabel(), c.label);
        EXPECT_DOUBLE_EQ(win->session.fDayToAimPrev, -1.0);
        // The stop-sound and module-save buttons are shown only in debug mode.
        EXPECT_EQ(win->btnStopSnd->IsShown(), c.debug);
        EXPECT_EQ(win->btnMdlSav->IsShown(), c.debug);
        EXPECT_FALSE(win->btnNextSent->IsEnabled());
        // Each case builds its own window. The database is opened again from the same file before
        // the next one is built.
        closeWindow();
        dbDeals.openDB(db->file());
    }
}

TEST_F(MainWindowTest, NewVersionNoticeOnlyForANewerSiteVersion) {
    const wxString plainTip = "Get online help";
    const wxString newTip = "There is new version of 'Lexorin'.\nClick to go to the site.";
    struct Case {
        const wchar_t* site;
        bool notice;
    };
    for (const Case c : {Case{L"", false}, Case{L"10.0.8.7", false}, Case{L"10.0.8.6", false},
                         Case{L"10.0.9.0", true}, Case{L"11", true}}) {
        SCOPED_TRACE(wxString(c.site));
        // The site version is read when the window is built, so it is set before openWindow.
        settings.sSiteVersion = c.site;
        openWindow();
        EXPECT_EQ(toolTip(win->btnGoToSite), c.notice ? newTip : plainTip);
        // The notice also swaps the help button's picture for the recording picture.
        EXPECT_TRUE(sameImage(win->btnGoToSite->GetBitmapLabel(),
                              lxBitmap(c.notice ? "Bmps/Record2.png" : "Bmps/faq01.png")));
        closeWindow();
        dbDeals.openDB(db->file());
    }
}

// ---------------------------------------------------------------- page switching

TEST_F(MainWindowTest, LeavingSettingPreparesTheSentencesOnceOnTheWayBackToLearn) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "One two three", "");
    const int second = db->addSentence(m, "", "Four five six", "");
    openWindow();
    // On opening, the first sentence is the current one and the second is the next.
    EXPECT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->session.iNxtItem, second);

    std::vector<std::string> progress;
    int hidden = 0;
    // Both handlers capture the local counters by reference. They are put back at the end, before
    // those counters go out of scope.
    const ProgressHandler previous = setProgressHandler([&](const std::string& label, int done, int total) {
        progress.push_back(label + " " + std::to_string(done) + "/" + std::to_string(total));
    });
    setHideProgressHandler([&] { ++hidden; });

    win->session.iTopItem = win->session.iNxtItem = -1;  // so a fresh choice shows
    goTo(kPageSetting);
    // Edit is not Learn, so nothing is prepared yet; only the changed flag is set.
    goTo(kPageEdit);  // leaving Setting for another page only marks the change
    EXPECT_TRUE(win->bModulesSetWasChanged);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(win->session.iTopItem, -1);
    goTo(kPageList);
    goTo(kPageLearn);
    // Sentences are prepared only when Learn is reached with the flag set: exactly one progress
    // report, and one hide call.
    EXPECT_EQ(progress, std::vector<std::string>{"Prepare sounds 2/100"});
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(win->bModulesSetWasChanged);
    // The preparation picks the first two sentences again, replacing the -1 values set above.
    EXPECT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->session.iNxtItem, second);

    // Without the Setting page in between nothing is prepared again.
    goTo(kPageGraphs);
    goTo(kPageLearn);
    EXPECT_EQ(progress.size(), 1u);
    // Straight from Setting to Learn it is prepared once more.
    goTo(kPageSetting);
    goTo(kPageLearn);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(hidden, 2);

    setProgressHandler(previous);
    setHideProgressHandler(nullptr);
}

TEST_F(MainWindowTest, ClickingTheTabsFillsAndReadsBackTheSettingPage) {
    openWindow();
    // The window is raised and events are pumped so that the simulated mouse reaches this window's
    // tabs.
    win->Raise();
    pump(50);
    // Where the tabs are: ask the notebook along its top strip.
    auto tabPoint = [this](int page) {
        for (int y = 4; y < 40; y += 4)
            for (int x = 2; x < win->nbPages->GetSize().x; x += 3)
                if (win->nbPages->HitTest(wxPoint(x, y)) == page) return win->nbPages->ClientToScreen(wxPoint(x + 8, y + 4));
        return wxPoint(-1, -1);
    };
    wxUIActionSimulator sim;
    // An ASSERT inside this lambda ends only the lambda, not the test, so later checks still run
    // after a failed click.
    auto click = [&](int page) {
        const wxPoint at = tabPoint(page);
        ASSERT_NE(at, wxPoint(-1, -1)) << "tab " << page;
        sim.MouseMove(at);
        pump(30);
        sim.MouseClick();
        pump(80);
        ASSERT_EQ(win->nbPages->GetSelection(), page);
    };

    // Set before the click, so entering the Setting page shows them. A play delay of 10 s is item
    // 3 of the pause choice.
    settings.iMaxTimesPzzl = 6;
    settings.iPlayDelay = 10;
    click(kPageSetting);
    EXPECT_EQ(win->txtMaxTimesPzzl->GetValue(), "6");
    EXPECT_EQ(win->chcSndPause->GetSelection(), 3);

    // ChangeValue sends no text event. The value is read only when the Setting page is left.
    win->txtMaxWordInput->ChangeValue("33");
    click(kPageLearn);
    EXPECT_EQ(settings.iMaxWordInput, 33);
    EXPECT_FALSE(win->bModulesSetWasChanged);  // prepared on the way in
}

TEST_F(MainWindowTest, SetParametersShowsTheSettings) {
    openWindow();
    struct Case {
        int playDelay, selection;
    };
    // Each known delay maps to its item: -1 to "Not", then 2, 5, 10 and 20 s. Any other value,
    // such as 7 or 0, shows item 0.
    for (const Case c : {Case{-1, 0}, Case{2, 1}, Case{5, 2}, Case{10, 3}, Case{20, 4}, Case{7, 0}, Case{0, 0}}) {
        settings.iPlayDelay = c.playDelay;
        win->SetParameters();
        EXPECT_EQ(win->chcSndPause->GetSelection(), c.selection) << c.playDelay;
    }

    settings.iPlayDelay = 7;  // shown as "Not", kept until the choice is touched
    settings.fAddSoundTime = 2.5f;
    settings.iMaxTimesPzzl = 5;
    settings.iMaxWordInput = 42;
    settings.iMaxVoiceRcrd = 11;
    settings.iDoInpWords = 0;
    settings.iShowNextSntc = 0;
    settings.iWorkWOldSntc = 1;
    settings.iAdjustSLevel = 1;
    settings.iDictionary = 1;
    settings.iRecordingMod = 2;
    // Entering the Setting page copies every setting into its control.
    goTo(kPageSetting);
    EXPECT_EQ(win->chcSndPause->GetSelection(), 0);
    EXPECT_EQ(win->txtAddSTime->GetValue(), "2.5");
    EXPECT_EQ(win->txtMaxTimesPzzl->GetValue(), "5");
    EXPECT_EQ(win->txtMaxWordInput->GetValue(), "42");
    EXPECT_EQ(win->txtMaxVoiceRcrd->GetValue(), "11");
    EXPECT_FALSE(win->chkDoInpWords->GetValue());
    EXPECT_FALSE(win->chkShowNextSntc->GetValue());
    EXPECT_TRUE(win->chkWorkWOldSntc->GetValue());
    EXPECT_TRUE(win->chkAdjustSLevel->GetValue());
    EXPECT_EQ(win->rbxDictionary->GetSelection(), 1);
    EXPECT_EQ(win->chcRecordingMod->GetSelection(), 2);
    // Leaving for any page, About included, reads the controls back. The pause choice was never
    // touched, so iPlayDelay keeps 7 although "Not" is shown.
    goTo(kPageAbout);
    EXPECT_EQ(settings.iPlayDelay, 7);
    EXPECT_FLOAT_EQ(settings.fAddSoundTime, 2.5f);
    EXPECT_EQ(settings.iMaxTimesPzzl, 5);
    EXPECT_EQ(settings.iMaxWordInput, 42);
    EXPECT_EQ(settings.iMaxVoiceRcrd, 11);
    EXPECT_EQ(settings.iDoInpWords, 0);
    EXPECT_EQ(settings.iShowNextSntc, 0);
    EXPECT_EQ(settings.iWorkWOldSntc, 1);
    EXPECT_EQ(settings.iAdjustSLevel, 1);
    EXPECT_EQ(settings.iDictionary, 1);
    EXPECT_EQ(settings.iRecordingMod, 2);
}

TEST_F(MainWindowTest, SettingsFileValuesThatNameNoItemShowTheFirstItem) {
    openWindow();
    settings.iDictionary = 5;
    settings.iRecordingMod = 9;
    // An index past the end of the radio box or the recording-mode choice is shown as item 0.
    goTo(kPageSetting);
    EXPECT_EQ(win->rbxDictionary->GetSelection(), 0);
    EXPECT_EQ(win->chcRecordingMod->GetSelection(), 0);
    goTo(kPageLearn);
    EXPECT_EQ(settings.iDictionary, 0);     // read back from the radio box
    EXPECT_EQ(settings.iRecordingMod, 9);   // set only when the choice is touched
}

// The puzzle and recording maxima as typed on the Setting page: clamped to
// their ranges, and the ratings of their kind (only) recomputed from the good
// answers when the page is left with the maximum changed.
TEST_F(MainWindowTest, MaximaAreClampedAndRecomputeTheirRatings) {
    const int m = db->addModule("Lesson.mp3");
    // Sentence number n gets n as both trailing arguments, from 0 to 16. The expected ratings
    // below use that value as its good answers of each kind.
    for (int good = 0; good <= 16; ++good) db->addSentence(m, "", "Sentence", "", good, good);
    openWindow();

    struct Maximum {
        // Member pointers let one case table drive both the puzzle maximum and the recording
        // maximum.
        wxTextCtrl* TestWindow::*field;
        int Settings::*stored;
        const char* rating;  // recomputed from the good answers of its kind
        const char* other;   // left alone
        int leaveFor;        // the page the Setting page is left for
    };
    // The puzzle maximum is checked by leaving for Learn, and the recording maximum by leaving for
    // Edit, so both ways of leaving the Setting page are covered.
    const Maximum puzzle{&TestWindow::txtMaxTimesPzzl, &Settings::iMaxTimesPzzl, "rgansw", "rv_rtn", kPageLearn};
    const Maximum recording{&TestWindow::txtMaxVoiceRcrd, &Settings::iMaxVoiceRcrd, "rv_rtn", "rgansw", kPageEdit};
    struct Case {
        const Maximum& maximum;
        const char* typed;
        int stored;
        bool recomputed;
    };
    // The cases run in order and each depends on the value stored before it. The puzzle maximum is
    // held to 3 to 10 and the recording maximum to 3 to 15. Text that is not a number, or a
    // negative number, stores 3. "12abc" keeps its leading 12, which is then clamped to 10, and an
    // overflowing number also stores 10. Typing the value already stored, including "" after
    // "abc", recomputes nothing.
    const Case cases[] = {
        {puzzle, "1", 3, true},        {puzzle, "50", 10, true},        {puzzle, "4", 4, true},
        {puzzle, "4", 4, false},       {puzzle, "abc", 3, true},        {puzzle, "", 3, false},
        {puzzle, "12abc", 10, true},   {puzzle, "-7", 3, true},         {puzzle, "99999999999999999999", 10, true},
        {recording, "1", 3, true},     {recording, "50", 15, true},     {recording, "8", 8, true},
        {recording, "8", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maximum.rating) + " maximum typed as \"" + c.typed + "\"");
        // Both rating columns are reset to -1 before each case, so a recomputation shows as a
        // change.
        dbDeals.exec("UPDATE items2 SET rgansw = -1.0, rv_rtn = -1.0;");
        goTo(kPageSetting);
        (win->*c.maximum.field)->ChangeValue(c.typed);
        goTo(c.maximum.leaveFor);
        EXPECT_EQ(settings.*c.maximum.stored, c.stored);
        const std::vector<double> r = columnValues(dbDeals, c.maximum.rating);
        ASSERT_EQ(r.size(), 17u);
        for (int good = 0; good <= 16; ++good) {
            // A recomputed rating is the good answers as a percentage of the maximum, capped at
            // 100. With a maximum of 4, two good answers give 50 and four or more give 100;
            // without recomputation the -1 stays.
            const double want = !c.recomputed ? -1.0 : good < c.stored ? good * 100.0 / c.stored : 100.0;
            EXPECT_NEAR(r[good], want, 1e-9) << good << " good answers";
        }
        // The rating of the other kind is never touched.
        EXPECT_EQ(columnValues(dbDeals, c.maximum.other), std::vector<double>(17, -1.0));
    }
}

TEST_F(MainWindowTest, TypingMaximumAndAddedSoundTime) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "Sentence", "", 2, 2);
    openWindow();
    // Both columns are set to -1 so that any recomputation by the typing maximum would show.
    dbDeals.exec("UPDATE items2 SET rgansw = -1.0, rv_rtn = -1.0;");

    struct Case {
        const char* typed;
        int stored;
    };
    // The typing maximum is held to 3 to 99, and an empty field stores 3. The "50" case after ""
    // shows that the field is still read after an empty one.
    for (const Case& c : {Case{"2", 3}, Case{"3", 3}, Case{"99", 99}, Case{"100", 99}, Case{"", 3}, Case{"50", 50}}) {
        goTo(kPageSetting);
        win->txtMaxWordInput->ChangeValue(c.typed);
        goTo(kPageLearn);
        EXPECT_EQ(settings.iMaxWordInput, c.stored) << c.typed;
    }
    // Typing ratings are not recomputed here, nor the others without a change.
    EXPECT_EQ(columnValues(dbDeals, "rgansw"), std::vector<double>{-1.0});
    EXPECT_EQ(columnValues(dbDeals, "rv_rtn"), std::vector<double>{-1.0});

    // A value that is not a number, including "inf" and "nan", stores 0. "4,5" keeps only the 4
    // before the comma, and anything above 10 stores 10.
    struct Time {
        const char* typed;
        float seconds;
    };
    // The added sound time is held to 0-10 s like the other settings.
    for (const Time& t : {Time{"2.5", 2.5f}, Time{"2.55", 2.55f}, Time{"0", 0.0f}, Time{"-1.5", 0.0f},
                          Time{"10", 10.0f}, Time{"12", 10.0f}, Time{"2147483647", 10.0f}, Time{"abc", 0.0f},
                          Time{"4,5", 4.0f}, Time{"inf", 0.0f}, Time{"nan", 0.0f}}) {
        goTo(kPageSetting);
        win->txtAddSTime->ChangeValue(t.typed);
        goTo(kPageLearn);
        EXPECT_FLOAT_EQ(settings.fAddSoundTime, t.seconds) << t.typed;
    }
}

TEST_F(MainWindowTest, SoundRepeatAndRecordingModeChoicesActAtOnce) {
    openWindow();
    goTo(kPageSetting);
    // SetSelection alone sends no event, so a choice event is built and sent through the choice's
    // handler, just as a pick by the user would be.
    auto choose = [this](wxChoice* choice, int item) {
        choice->SetSelection(item);
        wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
        e.SetEventObject(choice);
        e.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(e);
    };
    // The setting value for each item of the pause choice; -1 stands for "Not".
    const int delays[] = {-1, 2, 5, 10, 20};
    // Going from the last item down to the first makes every pick differ from the one before it.
    for (int item = 4; item >= 0; --item) {
        choose(win->chcSndPause, item);
        EXPECT_EQ(settings.iPlayDelay, delays[item]);
    }
    // A recording mode is stored as its item index, at once, without the Setting page being left.
    for (int item : {2, 0, 1}) {
        choose(win->chcRecordingMod, item);
        EXPECT_EQ(settings.iRecordingMod, item);
    }
}

TEST_F(MainWindowTest, LeavingLearnTurnsTheRepeatLoopOff) {
    openWindow();
    for (int page : {kPageEdit, kPageList, kPageGraphs, kPageStatistic, kPageSetting, kPageAbout}) {
        goTo(kPageLearn);
        // The button is set to the sound-on picture by hand, so resetting it to sound-off can be
        // seen.
        win->btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-on.png"));
        win->sound.setLoop(true);
        goTo(page);
        EXPECT_FALSE(win->sound.loopOn()) << page;
        EXPECT_TRUE(sameImage(win->btnDoPlaySn->GetBitmapLabel(), lxBitmap("Bmps/sound-off.png"))) << page;
    }
}

TEST_F(MainWindowTest, EditPageShowsTheCurrentSentence) {
    const int m = db->addModule("Lesson.mp3");
    // The stored sentence holds "#*#" and UTF-8 bytes. The edit field is expected to show an
    // apostrophe in place of "#*#" and the text decoded as UTF-8.
    const int id = db->addSentence(m, "Before it.", "I don#*#t know \xd1\x87\xd1\x82\xd0\xbe.", "After it.");
    openWindow();

    win->session.iTopItem = id;
    goTo(kPageEdit);
    EXPECT_EQ(win->txtEditBefore->GetValue(), "Before it.");
    EXPECT_EQ(win->txtEditSentence->GetValue(), wxString::FromUTF8("I don't know \xd1\x87\xd1\x82\xd0\xbe."));
    EXPECT_EQ(win->txtEditAfter->GetValue(), "After it.");

    // No current sentence: the fields are emptied, not left with the old texts.
    for (int missing : {-1, id + 100}) {
        // Edit is left first, so the next goTo shows it anew and refills the fields.
        goTo(kPageLearn);
        win->session.iTopItem = missing;
        goTo(kPageEdit);
        EXPECT_TRUE(win->txtEditBefore->IsEmpty());
        EXPECT_TRUE(win->txtEditSentence->IsEmpty());
        EXPECT_TRUE(win->txtEditAfter->IsEmpty());
    }
}

TEST_F(MainWindowTest, StatisticAndGraphsPages) {
    const int m = db->addModule("Lesson.mp3");
    for (int i = 0; i < 4; ++i) db->addSentence(m, "", "Sentence", "");
    db->addWord("alpha");
    db->addWord("beta");
    db->addWord("gamma");
    openWindow();
    goTo(kPageStatistic);
    EXPECT_EQ(win->stSentsNum->GetLabel(), "4");
    EXPECT_EQ(win->stWordsNum->GetLabel(), "3");

    // The history is read again when the table has grown.
    const size_t before = win->session.vcAnswPn.size();
    db->addHistory("2024-05-01 10:00:00", 10.0, 4);
    db->addHistory("2024-05-01 10:01:00", 12.0, 4);
    goTo(kPageGraphs);
    // The two new rows are appended, and the last one carries the latest rating.
    EXPECT_EQ(win->session.vcAnswPn.size(), before + 2);
    EXPECT_DOUBLE_EQ(win->session.vcAnswPn.back().dRating, 12.0);
}

TEST_F(MainWindowTest, AboutPageShowsTheVersionEverywhereItIsAsked) {
    // Every __VERSION__ is replaced and the line breaks are dropped. A file that is missing gives
    // just "Version:" and the version.
    writeFile(db->dir().file("About.htm"), "<html><body>\n<p>Version __VERSION__</p>\n<p>(__VERSION__)</p>\n</body></html>\n");
    EXPECT_EQ(aboutPageText(db->dir().file("About.htm"), "1.2.3"),
              "<html><body><p>Version 1.2.3</p><p>(1.2.3)</p></body></html>");
    EXPECT_EQ(aboutPageText(db->dir().file("nowhere.htm"), "1.2.3"), "Version:1.2.3");

    openWindow();
    goTo(kPageAbout);
    const wxString shown = win->htmlAbout->ToText();
    // The window fills the page with the program's own version, 10.0.8.7.
    EXPECT_TRUE(shown.Contains("10.0.8.7")) << shown;
    EXPECT_FALSE(shown.Contains("__VERSION__"));

    // Without Data/About.htm beside the program.
    ChangeDir elsewhere(db->dir().path());
    // About is left and entered again, so the page is rebuilt from the new directory.
    goTo(kPageLearn);
    goTo(kPageAbout);
    EXPECT_EQ(win->htmlAbout->ToText().Trim(), "Version:10.0.8.7");
}

// ---------------------------------------------------------------- closing

// While the toolkit takes the child windows down, a list may still be drawn
// and the comments window may still take a click: the lists' renderers and
// the comments window's handlers read the main window's state, which must
// outlive them (a sanitizer build sees the reads of freed memory otherwise).
TEST_F(MainWindowTest, TheChildWindowsGoWhileTheStateTheyReadIsStillThere) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "The first sentence", "");
    db->addSentence(m, "", "The second sentence", "");
    db->addWord("alpha");
    openWindow();
    // Creates the side windows, among them the comments window used below.
    win->createSideWindows();
    win->ShowTopItem();
    pump(30);
    // The sentence on the board is the row whose comment is expected to be saved.
    const int onBoard = win->session.iTopItem;
    ASSERT_GE(onBoard, 0);
    // A browser the window keeps on the heap (its capture is no plain copy).
    const auto opened = std::make_shared<std::vector<wxString>>();
    // The test keeps its own shared pointer, so the list of opened links can still be read after
    // the window that holds the browser is gone.
    win->setBrowser([opened](const wxString& url) {
        opened->push_back(url);
        return true;
    });

    std::vector<int> ink;
    wxGrid* const lists[] = {win->grdList, win->grdWrdsStat, win->grdMdlsList};
    wxWindow* const pages = win->nbPages;
    // Acts only on the notebook's own destroy event and skips it, so normal destruction goes on.
    // At that moment each list's first row is drawn, and the drawing is expected to show text.
    pages->Bind(wxEVT_DESTROY, [&ink, &lists, pages](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != pages) return;
        for (wxGrid* list : lists) ink.push_back(inkOfFirstRow(*list));
    });
    CommentsFrame* const comments = win->commentsWindow();
    // While the comments window is being destroyed, a comment is typed, Save is pressed and a link
    // is clicked. All three go to handlers that read the main window's state.
    comments->Bind(wxEVT_DESTROY, [comments](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != comments) return;
        comments->textView()->ChangeValue("Saved as the window went");
        wxCommandEvent save(wxEVT_BUTTON, CommentsFrame::ID_BITMAPBUTTON1);
        comments->btnSaveInfoClick(save);
        wxHtmlLinkEvent link(CommentsFrame::ID_HTMLWINDOW1, wxHtmlLinkInfo("http://elsewhere.example/"));
        comments->onLinkClicked(link);
    });
    // Closing the window starts the destruction that fires both handlers above.
    closeWindow();

    ASSERT_EQ(ink.size(), 3u);
    // More than 20 dark pixels means that the row's text was still drawn.
    EXPECT_GT(ink[0], 20) << "the sentence list";
    EXPECT_GT(ink[1], 20) << "the word statistics";
    EXPECT_GT(ink[2], 20) << "the module list";
    DbRows rows;
    dbDeals.exec("SELECT strtrn FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(onBoard)});
    ASSERT_EQ(rows.size(), 1u);
    // The comment typed during destruction was saved to the sentence on the board, and the link
    // reached the browser exactly once.
    EXPECT_EQ(rows[0]["strtrn"], "Saved as the window went");
    EXPECT_EQ(opened->size(), 1u);
}

TEST_F(MainWindowTest, ClosingWritesSettingsFirstAndLeavesTheDatabaseOpen) {
    openWindow();
    int calls = 0;
    bool dbOpenInHook = false, timersInHook = false, windowInHook = false;
    // The weak reference becomes null once the window is destroyed.
    wxWeakRef<wxWindow> alive(win);
    // The hook records what is still in place at the moment it runs: the open database, both
    // timers and the window itself.
    win->setClosingHook([&](MainDialog& w) {
        ++calls;
        dbOpenInHook = dbDeals.isOpen();
        timersInHook = static_cast<TestWindow&>(w).tmRecord && static_cast<TestWindow&>(w).tmPlay;
        windowInHook = alive.get() == &w;
    });
    // A timer left running at close time.
    win->tmRecord->Start(200);

    // The close request cannot be refused.
    EXPECT_TRUE(win->Close(false));
    // Destruction may be deferred, so events are pumped up to 100 times at 10 ms each until the
    // window is gone.
    for (int i = 0; i < 100 && alive; ++i) pump(10);
    // The pointer is cleared so nothing touches the freed window.
    win = nullptr;
    EXPECT_FALSE(alive);
    // The hook runs exactly once per close, before the database or the timers go.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dbOpenInHook);
    EXPECT_TRUE(timersInHook);
    EXPECT_TRUE(windowInHook);
    // The database is the application's: it closes it, not the window.
    EXPECT_TRUE(dbDeals.isOpen());
    // The database still answers queries after the window is gone; this test added no sentences,
    // so the count is 0.
    EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)"), 0);
}
