// The learner's data on the Setting page, by the mouse: the selected module
// exported for Anki (a package and a table), a copy of the study database
// chosen in "Restore a backup…", and the copy made before a module is
// deleted or the words are counted again. LX_SHOTS=<folder> keeps
// screenshots of the page and the dialog.
#include <wx/listctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "db/backup.h"
#include "db/backupkeeper.h"
#include "fixtures/audio.h"
#include "ui/RestoreDialog.h"
#include "ui/main_window_support.h"
#include "common/window_support.h"

namespace fs = std::filesystem;

namespace {

void shoot(const wxRect& r, const std::string& name) {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) return;
    fs::create_directories(folder);
    captureScreen(r, std::string(folder) + "/" + name);
}

wxButton* exportButton(wxWindow* w) { return dynamic_cast<wxButton*>(w->FindWindow("btnExportAnki")); }
wxButton* restoreButton(wxWindow* w) { return dynamic_cast<wxButton*>(w->FindWindow("btnRestore")); }

class DataPageTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A tool tip would lie over the next button clicked.
        wxToolTip::Enable(false);
        keeper.setDatabase(db->file(), [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); });
    }
    void TearDown() override {
        keeper.stop();
        wxToolTip::Enable(true);
        MainWindowTest::TearDown();
    }
    // The window on the Setting page with the sample module, the keeper given.
    TestWindow* openSettingPage(bool withModule = true) {
        auto* w = openWindow();
        w->setBackups(&keeper);
        w->Move(0, 0);
        w->Raise();
        if (withModule) {
            EXPECT_EQ(w->addModuleFrom("Data/Everyday.txt"), 0);
        }
        goTo(kPageSetting);
        pump(100);
        return w;
    }
    void clickAt(const wxPoint& p) {
        sim.MouseMove(p);
        pump(30);
        sim.MouseClick();
        pump(60);
    }
    void click(wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        clickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    void clickModuleRow(int row) {
        const wxRect cell = win->grdMdlsList->CellToRect(row, 0);
        const wxPoint at = win->grdMdlsList->CalcScrolledPosition(cell.GetPosition()) + wxPoint(40, cell.height / 2);
        clickAt(win->grdMdlsList->GetGridWindow()->ClientToScreen(at));
    }
    long long count(const char* sql) { return dbDeals.getInt(sql, "n"); }

    BackupKeeper keeper;
    wxUIActionSimulator sim;
    ScratchDir out{"lx-datapage"};
};

TEST_F(DataPageTest, TheSelectedModuleIsExportedAsAPackageOrATable) {
    auto* w = openSettingPage();
    ASSERT_NE(exportButton(w), nullptr);
    ASSERT_NE(restoreButton(w), nullptr);
    EXPECT_TRUE(exportButton(w)->IsShownOnScreen());
    EXPECT_TRUE(restoreButton(w)->IsShownOnScreen());
    // Both lie inside the window, clear of the module list.
    for (wxWindow* b : {static_cast<wxWindow*>(exportButton(w)), static_cast<wxWindow*>(restoreButton(w))}) {
        EXPECT_TRUE(w->GetScreenRect().Contains(b->GetScreenRect())) << b->GetLabel();
        EXPECT_FALSE(b->GetScreenRect().Intersects(w->grdMdlsList->GetScreenRect())) << b->GetLabel();
    }
    shoot(w->GetScreenRect(), "setting-page-data.png");

    std::vector<wxString> suggested;
    std::string target;
    w->setAskExportFile([&](const wxString& name) {
        suggested.push_back(name);
        return wxString::FromUTF8(target);
    });
    const long long sentences = count("SELECT count(*) AS n FROM items2;");
    struct Case {
        const char* file;
        const char* mustHold;  // a file the export writes
    } cases[] = {{"Everyday.apkg", "Everyday.apkg"}, {"table/Everyday.tsv", "table/Everyday.tsv"}};
    fs::create_directories(out.path() / "table");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        messages.entries.clear();
        target = out.file(c.file);
        clickModuleRow(0);
        click(exportButton(w));
        ASSERT_TRUE(waitFor([&] { return !messages.entries.empty(); }));
        EXPECT_EQ(suggested.back(), "Everyday.apkg");
        ASSERT_TRUE(fs::exists(out.file(c.mustHold)));
        EXPECT_NE(messages.entries[0].text.find(std::to_string(sentences) + " sentences of \"Everyday\""), std::string::npos)
            << messages.entries[0].text;
    }
    // The package as Anki reads it: a note per sentence, a sound per note.
    ASSERT_TRUE(fx::run("cd " + fx::shellQuote(out.path().string()) + " && unzip -qo Everyday.apkg -d pkg"));
    {
        DbDeals anki;
        ASSERT_TRUE(anki.openAsIs(out.file("pkg/collection.anki2")));
        EXPECT_EQ(anki.getInt("SELECT count(*) AS n FROM notes;", "n"), sentences);
        EXPECT_EQ(anki.getInt("SELECT count(*) AS n FROM notes WHERE flds LIKE '%[sound:%';", "n"), sentences);
    }
    // The table: Anki's header lines, then a line per sentence, the sounds beside it.
    std::istringstream table(readFile(out.file("table/Everyday.tsv")));
    int rows = 0;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#') ++rows;
    EXPECT_EQ(rows, sentences);
    int sounds = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.path() / "table"))
        if (e.path().extension() == ".mp3") ++sounds;
    EXPECT_EQ(sounds, sentences);

    // Cancelled in the file dialog: nothing written, nothing said.
    messages.entries.clear();
    target.clear();
    click(exportButton(w));
    pump(200);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(DataPageTest, WithoutAModuleTheExportSaysSo) {
    auto* w = openSettingPage(false);
    bool asked = false;
    w->setAskExportFile([&](const wxString&) {
        asked = true;
        return wxString();
    });
    click(exportButton(w));
    ASSERT_TRUE(waitFor([&] { return !messages.entries.empty(); }));
    EXPECT_EQ(messages.entries[0].text, "Choose a module in the list first.");
    EXPECT_FALSE(asked);
}

// Two copies made at different times with different contents, a damaged file
// put aside, and a copy that cannot be read: the list shows the copies newest
// first with what they hold; the one clicked is handed on after the question.
TEST_F(DataPageTest, RestoreListsTheCopiesAndHandsOnTheOneChosen) {
    const int module = db->addModule("Everyday.mp3");
    for (int i = 0; i < 3; ++i) db->addSentence(module, "", "Sentence " + std::to_string(i) + ".", "");
    const CopyStamp older{2025, 3, 14, 9, 5}, newer{2025, 3, 16, 20, 10};
    ASSERT_TRUE(makeBackup(db->file(), older).ok());
    db->addSentence(module, "", "One more.", "", 2);
    dbDeals.exec("UPDATE items2 SET iaansw = 4 WHERE stract = 'One more.';");
    ASSERT_TRUE(makeBackup(db->file(), newer).ok());
    const std::string backups = backupFolder(db->file());
    writeFile(backups + "/study-damaged-2025-03-17-0800.db", "SQLite format 3" + std::string(4000, '\0'));
    writeFile(backups + "/study-2025-03-15-1200.db", "notes, not a database");

    auto* w = openSettingPage(false);
    std::string handedOn;
    w->setRestoreChosenCopy([&](const std::string& copy) { handedOn = copy; });
    std::vector<wxString> questions;
    w->setAskYesNo([&](const wxString& text, const wxString&) {
        questions.push_back(text);
        return true;
    });

    // The dialog is modal: it is worked from a timer, one step a tick.
    RestoreDialog* dialog = nullptr;
    std::vector<std::function<bool()>> steps = {
        [&] {
            for (wxWindow* t : wxTopLevelWindows)
                if (auto* d = dynamic_cast<RestoreDialog*>(t); d && d->IsModal() && d->IsShownOnScreen()) dialog = d;
            return dialog != nullptr;
        },
        [&] {
            const auto& e = dialog->entries();
            EXPECT_EQ(e.size(), 3u) << "the damaged file is not offered";
            EXPECT_EQ(dialog->list()->GetItemCount(), 3);
            if (e.size() != 3u) return true;
            EXPECT_EQ(e[0].copy.made, newer);
            EXPECT_EQ(e[0].summary.sentences, 4);
            EXPECT_EQ(e[0].summary.answers, 4);
            EXPECT_FALSE(e[1].summary.readable);
            EXPECT_EQ(e[2].copy.made, older);
            EXPECT_EQ(e[2].summary.sentences, 3);
            EXPECT_EQ(dialog->list()->GetItemText(0, 2), "4");
            EXPECT_EQ(dialog->list()->GetItemText(1, 1), "cannot be read");
            EXPECT_TRUE(dialog->restoreButton()->IsEnabled()) << "the newest is chosen to begin with";
            shoot(dialog->GetScreenRect(), "restore-dialog.png");
            return true;
        },
        [&] {  // the unreadable one cannot be restored
            wxRect r;
            dialog->list()->GetItemRect(1, r);
            clickAt(dialog->list()->ClientToScreen(r.GetPosition() + wxPoint(30, r.height / 2)));
            return !dialog->restoreButton()->IsEnabled();
        },
        [&] {
            wxRect r;
            dialog->list()->GetItemRect(2, r);
            clickAt(dialog->list()->ClientToScreen(r.GetPosition() + wxPoint(30, r.height / 2)));
            return dialog->restoreButton()->IsEnabled();
        },
        [&] {
            click(dialog->restoreButton());
            return true;
        },
    };
    size_t step = 0;
    bool inStep = false;  // a step's own pumping may let the next tick in
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (inStep || step >= steps.size()) return;
        inStep = true;
        if (steps[step]()) ++step;
        inStep = false;
    });
    driver.Start(150);
    click(restoreButton(w));
    ASSERT_TRUE(waitFor([&] { return !handedOn.empty() || step == steps.size(); }));
    ASSERT_TRUE(waitFor([&] { return !handedOn.empty(); })) << "stopped at step " << step;
    driver.Stop();
    EXPECT_EQ(fs::path(handedOn).filename(), "study-2025-03-14-0905.db");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("3 sentences, 0 answers"), wxString::npos) << questions[0];
}

// Before a deletion and before the words are counted again, a copy holds
// what is about to change; when no copy can be made the learner decides.
TEST_F(DataPageTest, ACopyComesBeforeADeletionAndARecount) {
    struct Case {
        const char* name;
        bool copyPossible;
        bool goOnWithoutCopy;
        bool deleted;
    } cases[] = {
        {"a copy, then the deletion", true, false, true},
        {"no copy, the learner stops", false, false, false},
        {"no copy, the learner goes on", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backupFolder(db->file()));
        if (!c.copyPossible) writeFile(backupFolder(db->file()), "a file where the folder would be");
        auto* w = openSettingPage();
        std::vector<wxString> questions;
        w->setAskYesNo([&](const wxString& text, const wxString&) {
            questions.push_back(text);
            return questions.size() == 1 || c.goOnWithoutCopy;  // "Are you sure", then the one about the copy
        });
        clickModuleRow(0);
        click(w->btnDelModl);
        const size_t expectedQuestions = c.copyPossible ? 1 : 2;
        ASSERT_TRUE(waitFor([&] { return questions.size() == expectedQuestions && keeper.pending() == 0; }));
        pump(100);
        EXPECT_EQ(count("SELECT count(*) AS n FROM sounds;"), c.deleted ? 0 : 1);
        if (c.copyPossible) {
            const std::vector<BackupCopy> copies = listCopies(db->file());
            ASSERT_EQ(copies.size(), 1u);
            const DbSummary s = summarizeDatabaseFile(copies[0].path);
            EXPECT_EQ(s.modules, 1) << "the copy holds the module deleted";
            EXPECT_EQ(s.sentences, 20);
        } else {
            EXPECT_NE(questions.back().find("No copy of your study database could be made"), wxString::npos)
                << questions.back();
        }
        EXPECT_TRUE(w->btnDelModl->IsEnabled());
        if (!c.deleted) dbDeals.exec("DELETE FROM items2; DELETE FROM sounds;");
        closeWindow();
    }

    // The recount: the copy first, then the words.
    fs::remove_all(backupFolder(db->file()));
    auto* w = openSettingPage();
    dbDeals.exec("DELETE FROM wrdstt;");
    goTo(kPageStatistic);
    click(w->btnGetSttst);
    ASSERT_TRUE(waitFor([&] { return count("SELECT count(*) AS n FROM wrdstt;") > 0; }));
    pump(100);
    const std::vector<BackupCopy> copies = listCopies(db->file());
    ASSERT_EQ(copies.size(), 1u);
    DbDeals copy;
    ASSERT_TRUE(copy.openAsIs(copies[0].path));
    EXPECT_EQ(copy.getInt("SELECT count(*) AS n FROM wrdstt;", "n"), 0) << "the copy was made before the count";
    EXPECT_EQ(w->stWordsNum->GetLabel(), std::to_string(count("SELECT count(*) AS n FROM wrdstt;")));
}

}  // namespace
