#pragma once
// Shared pieces of the main window suites: a window whose controls the tests
// can reach and a study database in a scratch folder (the event loop and
// the waits are common/window_support.h).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/testutil.h"
#include "common/window_support.h"
#include "db/dbdeals.h"
#include "dict/DictW.h"
#include "schedule/schedule.h"
#include "text/log.h"
#include "text/message.h"
#include "text/settings.h"
#include "ui/main.h"

// The main window with its controls in reach, and, named one by one, the
// pieces of its state the tests look at where no control and no row of the
// database shows them (the window makes this class its friend for that).
struct TestWindow : MainDialog {
    using MainDialog::MainDialog;
    using MainDialogBase::btnAddMdl;
    using MainDialogBase::btnDelModl;
    using MainDialogBase::btnDoPlaySn;
    using MainDialogBase::btnGetSttst;
    using MainDialogBase::btnGoToSite;
    using MainDialogBase::btnMdlSav;
    using MainDialogBase::btnNextSent;
    using MainDialogBase::btnPlayRcrd;
    using MainDialogBase::btnRecordng;
    using MainDialogBase::btnSaveEdit;
    using MainDialogBase::stEditSaved;
    using MainDialogBase::btnSelAllMdl;
    using MainDialogBase::btnShowAnsw;
    using MainDialogBase::btnShowCmnt;
    using MainDialogBase::btnShowImgs;
    using MainDialogBase::btnStopSnd;
    using MainDialogBase::btnSwchRcrd;
    using MainDialogBase::btnUnsAllMdl;
    using MainDialogBase::chcRecordingMod;
    using MainDialogBase::chcSndPause;
    using MainDialogBase::chkAdjustSLevel;
    using MainDialogBase::chkDoInpWords;
    using MainDialogBase::chkShowNextSntc;
    using MainDialogBase::chkWorkWOldSntc;
    using MainDialogBase::grdList;
    using MainDialogBase::grdMdlsList;
    using MainDialogBase::grdWrdsStat;
    using MainDialogBase::htmlAbout;
    using MainDialogBase::nbPages;
    using MainDialogBase::pnlGraphs;
    using MainDialogBase::pnlWords;
    using MainDialogBase::rbxDictionary;
    using MainDialogBase::stInfo;
    using MainDialogBase::stSentsNum;
    using MainDialogBase::stWordsNum;
    using MainDialogBase::tglWrdStat1;
    using MainDialogBase::tglWrdStat2;
    using MainDialogBase::tglWrdStat3;
    using MainDialogBase::txtAddSTime;
    using MainDialogBase::txtAfter;
    using MainDialogBase::txtBefore;
    using MainDialogBase::txtEditAfter;
    using MainDialogBase::txtEditBefore;
    using MainDialogBase::txtEditSentence;
    using MainDialogBase::txtMaxTimesPzzl;
    using MainDialogBase::txtMaxVoiceRcrd;
    using MainDialogBase::txtMaxWordInput;
    using MainDialogBase::txtSearchWrd;
    // The switch of recording mode, called as its button would be.
    using MainDialog::BtnSwchRcrdClick;
    // The rating label from the session's score, as at start.
    using MainDialog::ShowRating;

    // Controls made at run time, found by their names.
    wxTextCtrl* typingBox(int k) const {
        return dynamic_cast<wxTextCtrl*>(FindWindow(wxString::Format("InpWrdEDs[%d]", k)));
    }
    std::array<wxTextCtrl*, 3> typingBoxes() const { return {typingBox(0), typingBox(1), typingBox(2)}; }
    wxButton* makeModuleButton() const { return dynamic_cast<wxButton*>(FindWindow("btnMakeMdl")); }

    // ---- state
    // The learning session: the sentence on the board and the one after it,
    // how the answer stands, the mode, the score and its history.
    using MainDialog::session;
    // The board's model: every tile with its place, row and colour.
    using MainDialog::sentence;
    using MainDialog::sound;
    // The Graphs page's pan and zoom.
    using MainDialog::graphs;
    // The word statistics list's order (which word each row shows).
    using MainDialog::wordOrder;
    // The board's gestures: the row height, the active tile, the pointer and
    // its buttons as last handled, Shift held.
    using MainDialog::iVStep;
    using MainDialog::iGlbActWord;
    using MainDialog::iM_X;
    using MainDialog::iM_Y;
    using MainDialog::bM_leftDown;
    using MainDialog::bKey_MOD_SHIFT;
    // The typing boxes' tiles.
    using MainDialog::ActInpWds;
    using MainDialog::iActInpWN;
    // The record and play timers, the sound's length and their starts.
    using MainDialog::tmRecord;
    using MainDialog::tmPlay;
    using MainDialog::fTLen;
    using MainDialog::iStrtL;
    using MainDialog::iStrtR;
    using MainDialog::bModulesSetWasChanged;
    // The recording view's comparison: the command awaited, its result or
    // what the learner is told instead.
    using MainDialog::speechView;
    // Where the level graphs, the comparison and (in recording mode's puzzle)
    // the tiles are on the board.
    using MainDialog::recordingLayout;
    // The drawing surfaces: the board as composed, its ruled paper, the
    // Graphs page's picture.
    using MainDialog::bmpWords;
    using MainDialog::dcWords;
    using MainDialog::bmpWordsBack;
    using MainDialog::dcWordsBack;
    using MainDialog::bmpGraphs;
    using MainDialog::dcGraphs;
};

// A study database in a scratch folder, opened on the fixture's connection;
// the window's constructor finds it open and keeps it.
class StudyDb {
public:
    explicit StudyDb(DbDeals& db) : dbDeals(db) {
        dbDeals.closeDB();
        dbDeals.openDB(file());
    }
    ~StudyDb() { dbDeals.closeDB(); }
    StudyDb(const StudyDb&) = delete;
    StudyDb& operator=(const StudyDb&) = delete;

    const ScratchDir& dir() const { return m_dir; }
    std::string file() const { return m_dir.file("study.db"); }

    int addModule(const std::string& name, bool on = true) {
        dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (?, 0, ?);", nullptr,
                     {static_cast<long long>(on ? 1 : 0), name});
        return static_cast<int>(dbDeals.lastInsertRowId());
    }
    // A sentence due long ago, with its puzzle and recording counts.
    int addSentence(int module, const std::string& before, const std::string& text, const std::string& after,
                    int goodPuzzles = 0, int goodRecordings = 0) {
        dbDeals.exec(
            "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, dtansw, dtansn, "
            "iplace, strbef, stract, straft, strtrn, strind, rgansw, iv_ord, rv_rtn, igrcrd) VALUES (?, 0, 11025, 0, 0, "
            "0, 0, ?, '2000-01-01 00:00:00', '2000-01-01 00:00:00', ?, ?, ?, ?, '', '', 0.0, 0, 0.0, ?);",
            nullptr,
            {static_cast<long long>(module), static_cast<long long>(goodPuzzles), static_cast<long long>(m_place++),
             before, text, after, static_cast<long long>(goodRecordings)});
        return static_cast<int>(dbDeals.lastInsertRowId());
    }
    void addWord(const std::string& word) {
        dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, ?);", nullptr, {word});
    }
    void addHistory(const std::string& when, double score, int sentences) {
        dbDeals.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES (?, ?, ?, '1.0');", nullptr,
                     {score, static_cast<long long>(sentences), when});
    }

private:
    DbDeals& dbDeals;
    ScratchDir m_dir{"lx-ui"};
    int m_place = 100;
};

// Fixture: the settings at their defaults, a scratch database, the working
// directory of the build (Bmps/ and Data/ beside the program), and the window
// made on demand with both.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        bDebug = false;
        m_oldDir = std::make_unique<ChangeDir>(LX_BINARY_DIR);
        db = std::make_unique<StudyDb>(dbDeals);
        // No plug-in in the scratch folder: picked words go nowhere unless a
        // test gives the window another dictionary.
        dictionary = std::make_unique<Dictionary>(db->dir().path().string());
    }
    void TearDown() override {
        closeWindow();
        db.reset();
        m_oldDir.reset();
        bDebug = false;
    }
    TestWindow* openWindow() {
        win = new TestWindow(nullptr, settings, dbDeals, *dictionary);
        win->Show();
        pump(50);
        return win;
    }
    void closeWindow() {
        if (!win) return;
        delete win;
        win = nullptr;
    }
    // Turns the notebook as a click on a tab would.
    void goTo(int page) {
        win->nbPages->SetSelection(page);
        pump(10);
    }

    MessageRecorder messages;
    Settings settings;
    DbDeals dbDeals;
    std::unique_ptr<StudyDb> db;
    std::unique_ptr<Dictionary> dictionary;
    TestWindow* win = nullptr;

private:
    std::unique_ptr<ChangeDir> m_oldDir;
};
