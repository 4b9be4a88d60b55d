// The file dialogs open where the learner's files are: "Add module" and the
// module maker's pickers start in the home folder, then in the folder of the
// file last chosen (kept in the settings), never in the program's folder.
// The dialogs are GTK's own file choosers, shown by real clicks; the test
// reads the folder each one shows and chooses files in it as a learner would.
#include <gtk/gtk.h>

#include <cctype>
#include <wx/filepicker.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "fixtures/audio.h"
#include "ui/MakeModuleDialog.h"
#include "ui/main_window_support.h"

namespace fs = std::filesystem;

namespace {

// The file chooser dialog GTK shows now, or null.
GtkFileChooser* shownChooser() {
    GtkFileChooser* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_FILE_CHOOSER(l->data);
    g_list_free(all);
    return found;
}

std::string takeString(gchar* s) {
    const std::string out = s ? s : "";
    g_free(s);
    return out;
}

// Shows the chooser's filter that lets `file` be seen ("ZIP files" for a
// .zip): GTK shows the first filter first, and a hidden file is never chosen.
void showFilterFor(GtkFileChooser* c, const std::string& file) {
    std::string ext = file.substr(file.rfind('.') + 1);
    for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    GSList* filters = gtk_file_chooser_list_filters(c);
    for (GSList* l = filters; l; l = l->next) {
        const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(l->data));
        if (name && std::string(name).find(ext) != std::string::npos) {
            gtk_file_chooser_set_filter(c, GTK_FILE_FILTER(l->data));
            break;
        }
    }
    g_slist_free(filters);
}

// Works a file chooser from a timer while whatever opened it waits for it:
// notes the folder it shows, then cancels it or chooses `file` in it. A
// chooser that will not choose the file is cancelled after a while: the
// modal chooser would otherwise hold the test for ever.
class ChooserHand {
public:
    explicit ChooserHand(std::string file = {}) : m_file(std::move(file)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
        m_timer.Start(50);
    }
    ~ChooserHand() { m_timer.Stop(); }
    bool done() const { return m_done; }
    const std::string& folder() const { return m_folder; }

private:
    void step() {
        GtkFileChooser* c = shownChooser();
        if (m_done || !c) return;
        if (m_folder.empty()) {
            m_folder = takeString(gtk_file_chooser_get_current_folder(c));
            if (m_folder.empty()) return;  // not shown whole yet
            if (!m_file.empty()) {
                showFilterFor(c, m_file);
                gtk_file_chooser_set_filename(c, m_file.c_str());
            }
        }
        // The chooser selects a file once it has read the folder.
        const bool chosen = m_file.empty() || takeString(gtk_file_chooser_get_filename(c)) == m_file;
        if (!chosen && m_watch.Time() < 30000) return;
        EXPECT_TRUE(chosen) << m_file << " could not be chosen in the file chooser";
        gtk_dialog_response(GTK_DIALOG(c), m_file.empty() || !chosen ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
        m_done = true;
    }

    std::string m_file;
    std::string m_folder;
    bool m_done = false;
    wxStopWatch m_watch;
    wxTimer m_timer;
};

void click(wxWindow* w) {
    wxUIActionSimulator sim;
    const wxRect r = w->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    pump(30);
    sim.MouseClick();
}

// Clicks `button` and works the chooser it opens; the folder it showed.
std::string chooseWith(wxWindow* button, const std::string& file = {}) {
    ChooserHand hand(file);
    wxGetTopLevelParent(button)->Raise();
    pump(30);
    click(button);
    wxStopWatch watch;
    while (!hand.done() && watch.Time() < 20000) pump(30);
    EXPECT_TRUE(hand.done()) << "no file chooser came up";
    // The chooser is gone and what it chose has arrived.
    while (shownChooser() && watch.Time() < 30000) pump(30);
    pump(100);
    return hand.folder();
}

// The learner: a home with a downloaded module in it, and a working folder
// (Data/ of its own) that is not home.
class StartFolders : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (const char* h = std::getenv("HOME")) m_oldHome = h;
        setenv("HOME", home.path().c_str(), 1);
        fs::create_directories(work.path() / "Data");
        fs::create_directory_symlink(fs::path(LX_BINARY_DIR) / "Bmps", work.path() / "Bmps");
        m_dir = std::make_unique<ChangeDir>(work.path());
        fs::create_directories(downloads);
        const fs::path sample = fs::path(LX_BINARY_DIR) / "Data" / "Everyday";
        for (const char* ext : {".txt", ".mp3", ".pos"})
            fs::copy_file(sample.string() + ext, downloads + "/Second" + ext);
        ASSERT_TRUE(fx::run("cd " + fx::shellQuote(downloads) +
                            " && zip -q Second.zip Second.txt Second.mp3 Second.pos && rm Second.txt Second.pos"));
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        m_dir.reset();
        if (m_oldHome) setenv("HOME", m_oldHome->c_str(), 1);
        else unsetenv("HOME");
    }

    ScratchDir home{"lx-home"};
    ScratchDir work{"lx-work"};
    const std::string downloads = home.file("Downloads");

private:
    std::optional<std::string> m_oldHome;
    std::unique_ptr<ChangeDir> m_dir;
};

TEST_F(StartFolders, AddModuleOpensAtHomeThenWhereTheLastModuleCameFrom) {
    openWindow();
    goTo(5);
    EXPECT_EQ(chooseWith(win->btnAddMdl), home.path().string()) << "not the program's nor the working folder";
    EXPECT_EQ(settings.sLastFolder, "") << "nothing chosen, nothing remembered";

    const int listed = win->grdMdlsList->GetNumberRows();
    EXPECT_EQ(chooseWith(win->btnAddMdl, downloads + "/Second.zip"), home.path().string());
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), listed + 1) << "the chosen module was added";
    EXPECT_TRUE(fs::exists("Data/Second.mp3"));
    EXPECT_EQ(settings.sLastFolder, downloads);
    EXPECT_EQ(chooseWith(win->btnAddMdl), downloads);

    // A remembered folder that has gone since: home again.
    settings.sLastFolder = home.file("gone");
    EXPECT_EQ(chooseWith(win->btnAddMdl), home.path().string());
}

TEST_F(StartFolders, TheModuleMakersPickersOpenAtHomeThenInTheFolderOfTheLastChoice) {
    openWindow();
    goTo(5);
    const std::string lessons = home.file("Lessons");
    fs::create_directories(lessons);
    writeFile(lessons + "/talk.mp3", "a recording");
    writeFile(lessons + "/talk.txt", "A sentence.\n");

    // The pickers of a dialog: recording, text (or subtitles), translations.
    auto pickersOf = [](wxWindow& dialog) {
        std::vector<wxWindow*> buttons;
        for (wxWindow* w : dialog.GetChildren())
            if (auto* p = dynamic_cast<wxFilePickerCtrl*>(w)) buttons.push_back(p->GetPickerCtrl());
        return buttons;
    };
    {
        MakeModuleDialog dialog(win, dbDeals, [](const std::string&) { return 0; }, settings.sLastFolder);
        dialog.Move(20, 20);
        dialog.Show();
        pump(100);
        const auto pickers = pickersOf(dialog);
        ASSERT_EQ(pickers.size(), 3u);
        EXPECT_EQ(chooseWith(pickers[0]), home.path().string());
        EXPECT_EQ(chooseWith(pickers[0], lessons + "/talk.mp3"), home.path().string());
        EXPECT_EQ(dialog.moduleName(), "talk") << "the choice arrived";
        EXPECT_EQ(settings.sLastFolder, lessons);
        // The text lies beside the recording, as it mostly does. (A picker
        // already opened in this dialog keeps the folder GTK remembers for it.)
        EXPECT_EQ(chooseWith(pickers[1], lessons + "/talk.txt"), lessons);
        dialog.setModuleName("");
        dialog.start();
        EXPECT_EQ(dialog.status(), "Give the module a name.") << "both files were taken";
    }
    // The next dialog, and "Add module", start there too.
    {
        MakeModuleDialog again(win, dbDeals, [](const std::string&) { return 0; }, settings.sLastFolder);
        again.Move(20, 20);
        again.Show();
        pump(100);
        const auto pickers = pickersOf(again);
        ASSERT_EQ(pickers.size(), 3u);
        EXPECT_EQ(chooseWith(pickers[0]), lessons);
    }
    EXPECT_EQ(chooseWith(win->btnAddMdl), lessons);
}

}  // namespace
