// The Setting page's "Make module…": a real recording (spoken by a
// synthesizer, encoded as MP3) and its text or subtitles become a module in
// Data/ of the learner's folder, imported and listed, with progress while the
// maker works off the GUI thread; bad choices are told in the dialog.
// With LX_SHOTS naming a folder, the dialog's pictures are taken there.
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures/audio.h"
#include "fixtures/speech.h"
#include "ui/MakeModuleDialog.h"
#include "ui/main_window_support.h"
#include "common/window_support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSentences = {
    "My sister bought a small red car last week.",
    "Could you tell me where the nearest post office is?",
    "He opened the window and looked at the quiet street below.",
    "Please remember to turn off the lights when you go out.",
    "Why did nobody answer the phone yesterday evening?",
};

const std::vector<std::string> kOtherText = {
    "This license applies to any program or other work which contains a notice.",
    "You may copy and distribute verbatim copies of the source code as you receive it.",
    "The act of running the program is not restricted by anything in this text.",
    "Each time you redistribute the program, the recipient automatically receives a license.",
    "Because the program is licensed free of charge, there is no warranty for it.",
};

std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}

// The recording the tests share: the sentences spoken with noise and uneven
// pauses, as an MP3 with lame's info frame.
const std::string& recordingMp3() {
    static ScratchDir folder("lx-mmdlg-rec");
    static const std::string path = [] {
        fx::SpeechOptions o;
        o.voice = "rms";
        o.tempo = 1.05;
        o.noise = 0.01;
        o.seed = 5;
        std::string error;
        const auto speech = fx::speakSentences(kSentences, o, &error);
        EXPECT_TRUE(speech) << error;
        if (!speech) return std::string();
        fx::Mp3Options mp3;
        mp3.lameTag = true;
        const std::string file = folder.file("talk.mp3");
        EXPECT_TRUE(fx::makeMp3(file, speech->pcm, mp3, &error)) << error;
        return file;
    }();
    return path;
}

const char* shotsFolder() {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) return nullptr;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

void shoot(wxWindow* w, const std::string& name) {
    const char* folder = shotsFolder();
    if (!folder) return;
    captureScreen(w->GetScreenRect(), std::string(folder) + "/" + name);
}

void click(wxWindow* w) {
    wxUIActionSimulator sim;
    const wxRect r = w->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    pump(30);
    sim.MouseClick();
    pump(30);
}

// The learner's folder: Data/ of its own, the pictures of the build.
class MakeModuleDialogTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(work.path() / "Data");
        fs::create_directory_symlink(fs::path(LX_BINARY_DIR) / "Bmps", work.path() / "Bmps");
        m_dir = std::make_unique<ChangeDir>(work.path());
        ASSERT_FALSE(recordingMp3().empty());
    }
    void TearDown() override {
        dialog.reset();
        MainWindowTest::TearDown();
        m_dir.reset();
    }
    MakeModuleDialog& openDialog() {
        if (!win) openWindow();
        goTo(5);
        dialog = std::make_unique<MakeModuleDialog>(
            win, dbDeals, [this](const std::string& txt) { return win->addModuleFrom(txt); }, settings.sLastFolder);
        dialog->Move(20, 20);
        dialog->Show();
        pump(100);
        return *dialog;
    }
    // Lets the maker work; the highest gauge value seen on the way.
    int waitForTheEnd(int seconds = 180) {
        int highest = 0;
        wxStopWatch watch;
        while (dialog->working() && watch.Time() < seconds * 1000) {
            pump(50);
            highest = std::max(highest, dialog->gauge()->GetValue());
        }
        EXPECT_FALSE(dialog->working()) << "the maker did not end";
        return highest;
    }
    std::vector<std::string> dataFiles() {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(work.path() / "Data")) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    int count(const std::string& sql) { return dbDeals.getInt(sql.c_str(), "n"); }

    ScratchDir work{"lx-mmdlg"};
    ScratchDir inputs{"lx-mmdlg-in"};
    std::unique_ptr<MakeModuleDialog> dialog;

private:
    std::unique_ptr<ChangeDir> m_dir;
};

TEST_F(MakeModuleDialogTest, TheSettingPageButtonOpensTheDialog) {
    openWindow();
    goTo(5);
    ASSERT_NE(win->makeModuleButton(), nullptr);
    EXPECT_EQ(win->makeModuleButton()->GetLabel(), wxString::FromUTF8("Make module…"));
    EXPECT_TRUE(win->makeModuleButton()->IsShownOnScreen());
    // Beside "Add module", on its row.
    EXPECT_EQ(win->makeModuleButton()->GetContainingSizer(), win->btnAddMdl->GetContainingSizer());
    EXPECT_GT(win->makeModuleButton()->GetPosition().x, win->btnAddMdl->GetPosition().x);
    shoot(win, "setting-page.png");

    // The click opens it modal; closing it comes back.
    bool seen = false;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<MakeModuleDialog*>(w); d && d->IsModal()) {
                seen = true;
                EXPECT_EQ(d->GetTitle(), "Make module");
                EXPECT_FALSE(d->working());
                d->EndModal(wxID_CANCEL);
            }
    });
    closer.Start(100);
    win->Raise();
    click(win->makeModuleButton());
    waitFor([&] { return seen; });
    closer.Stop();
    pump(100);
    EXPECT_TRUE(seen) << "the dialog came up";
}

TEST_F(MakeModuleDialogTest, MakesAModuleFromARecordingAndItsTextAndAddsIt) {
    writeFile(inputs.file("talk.txt"), lines(kSentences));
    auto& d = openDialog();
    const int listed = win->grdMdlsList->GetNumberRows();
    shoot(&d, "make-module-empty.png");
    d.setRecording(recordingMp3());
    EXPECT_EQ(d.moduleName(), "talk") << "named after the recording";
    d.setText(inputs.file("talk.txt"));
    pump(50);
    click(d.makeButton());
    EXPECT_TRUE(d.working());
    EXPECT_FALSE(d.makeButton()->IsEnabled());
    EXPECT_EQ(d.closeButton()->GetLabel(), "Cancel");
    // Progress on the way.
    bool shot = false;
    int highest = 0;
    wxStopWatch watch;
    while (d.working() && watch.Time() < 180000) {
        pump(50);
        const int v = d.gauge()->GetValue();
        highest = std::max(highest, v);
        if (!shot && v > 0 && v < 1000) {
            EXPECT_NE(d.status().find(" %"), std::string::npos) << d.status();
            shoot(&d, "make-module-working.png");
            shot = true;
        }
    }
    ASSERT_FALSE(d.working());
    EXPECT_TRUE(shot) << "progress was shown while the maker worked";
    pump(100);
    shoot(&d, "make-module-done.png");

    EXPECT_EQ(d.status(), "Module \"talk\" made and added: 5 sentences. It is ready to learn.") << d.report();
    EXPECT_EQ(d.gauge()->GetValue(), 1000);
    EXPECT_EQ(d.added(), std::vector<std::string>{"Data/talk.txt"});
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"talk.mp3", "talk.pos", "talk.txt"}));
    EXPECT_EQ(readFile("Data/talk.mp3"), readFile(recordingMp3())) << "an MP3 is kept as it is";
    // Imported, turned on and listed.
    EXPECT_EQ(count("SELECT count(*) AS n FROM sounds WHERE sfname='talk.mp3' AND isigns=1;"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2;"), 5);
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2 WHERE stract='Why did nobody answer the phone yesterday evening?';"), 1);
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), listed + 1);
    EXPECT_EQ(d.closeButton()->GetLabel(), "Close");
    EXPECT_TRUE(d.makeButton()->IsEnabled());
    EXPECT_TRUE(messages.entries.empty());

    // The same name again is refused before any work.
    d.start();
    EXPECT_FALSE(d.working());
    EXPECT_EQ(d.status(), "There is a module named \"talk\" already: choose another name.");
}

// A text that lacks the recording's first sentence (an introduction, as the
// maker sees it): the module holds the others, and the dialog lists what was
// left out with its times.
TEST_F(MakeModuleDialogTest, SpeechTheTextLacksIsListed) {
    writeFile(inputs.file("chapter.txt"), lines(std::vector<std::string>(kSentences.begin() + 1, kSentences.end())));
    auto& d = openDialog();
    d.setRecording(recordingMp3());
    d.setText(inputs.file("chapter.txt"));
    d.setModuleName("Chapter");
    d.start();
    waitForTheEnd();
    EXPECT_EQ(d.status(), "Module \"Chapter\" made and added: 4 sentences. It is ready to learn.") << d.report();
    EXPECT_NE(d.report().find("left out 0:00:0"), std::string::npos) << d.report();
    EXPECT_NE(d.report().find("s): speech that is not in the text"), std::string::npos) << d.report();
    pump(100);
    shoot(&d, "make-module-left-out.png");
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2;"), 4);
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2 WHERE stract='" + kSentences[0] + "';"), 0);
}

TEST_F(MakeModuleDialogTest, BadChoicesAreToldAndNothingStarts) {
    writeFile(inputs.file("text.txt"), lines(kSentences));
    writeFile(work.file("Data/Loose.mp3"), "left by hand");
    db->addModule("Taken.mp3");
    const std::string rec = recordingMp3(), text = inputs.file("text.txt");
    struct Case {
        const char* what;
        std::string recording, text, name;
        bool subtitles;
        std::string told;
    };
    const Case cases[] = {
        {"nothing chosen", "", "", "", false, "Choose the recording (MP3, WAV, OGG or FLAC)."},
        {"no such recording", inputs.file("gone.mp3"), text, "A", false, inputs.file("gone.mp3") + ": there is no such file."},
        {"no text", rec, "", "A", false, "Choose the text of the recording."},
        {"no subtitles", rec, "", "A", true, "Choose the subtitles (SRT or WebVTT)."},
        {"no such text", rec, inputs.file("gone.txt"), "A", false, inputs.file("gone.txt") + ": there is no such file."},
        {"blank name", rec, text, "   ", false, "Give the module a name."},
        {"a slash", rec, text, "../up", false, "A module name may not hold / \\ : * ? \" < > | nor begin with a dot, and has at most 100 bytes."},
        {"a dot first", rec, text, ".hidden", false, "A module name may not hold / \\ : * ? \" < > | nor begin with a dot, and has at most 100 bytes."},
        {"too long", rec, text, std::string(101, 'x'), false, "A module name may not hold / \\ : * ? \" < > | nor begin with a dot, and has at most 100 bytes."},
        {"installed", rec, text, "taken", false, "There is a module named \"taken\" already: choose another name."},
        {"lying in Data", rec, text, "Loose", false, "There is a module named \"Loose\" already: choose another name."},
    };
    auto& d = openDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.setSource(c.subtitles ? MakeModuleDialog::Source::Subtitles : MakeModuleDialog::Source::Text);
        d.setRecording(c.recording);
        d.setText(c.text);
        d.setModuleName(c.name);
        d.start();
        EXPECT_FALSE(d.working());
        EXPECT_EQ(d.status(), c.told);
    }
    EXPECT_EQ(dataFiles(), std::vector<std::string>{"Loose.mp3"});
    pump(200);
    shoot(&d, "make-module-bad-name.png");

    // A file that is no recording: the maker says so.
    writeFile(inputs.file("notes.mp3"), "these are my notes, not a recording\n");
    d.setSource(MakeModuleDialog::Source::Text);
    d.setRecording(inputs.file("notes.mp3"));
    d.setText(text);
    d.setModuleName("Notes");
    d.start();
    waitForTheEnd();
    EXPECT_EQ(d.status().rfind("No module was made: " + inputs.file("notes.mp3") + ":", 0), 0u) << d.status();
    EXPECT_EQ(dataFiles(), std::vector<std::string>{"Loose.mp3"});
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(MakeModuleDialogTest, AWrongTextIsRefusedAndNothingIsAdded) {
    writeFile(inputs.file("other.txt"), lines(kOtherText));
    auto& d = openDialog();
    const int listed = win->grdMdlsList->GetNumberRows();
    d.setRecording(recordingMp3());
    d.setText(inputs.file("other.txt"));
    d.setModuleName("Wrong");
    d.start();
    waitForTheEnd();
    EXPECT_EQ(d.status().rfind("No module was made: the text does not match the recording", 0), 0u) << d.status();
    EXPECT_NE(d.report().find("aligned poorly"), std::string::npos) << d.report();
    pump(100);
    shoot(&d, "make-module-refused.png");
    EXPECT_TRUE(dataFiles().empty());
    EXPECT_EQ(win->grdMdlsList->GetNumberRows(), listed);
    EXPECT_EQ(count("SELECT count(*) AS n FROM sounds WHERE sfname='Wrong.mp3';"), 0);
}

TEST_F(MakeModuleDialogTest, CancelStopsTheWorkAndLeavesNothing) {
    // A longer recording: the text eight times over.
    fx::Pcm pcm;
    {
        const auto decoded = fx::decodeMp3(recordingMp3());
        ASSERT_TRUE(decoded);
        pcm = *decoded;
        for (int k = 0; k < 7; ++k) fx::append(pcm, *decoded);
    }
    ASSERT_TRUE(fx::writeWav(inputs.file("long.wav"), pcm));
    std::string text;
    for (int k = 0; k < 8; ++k) text += lines(kSentences);
    writeFile(inputs.file("long.txt"), text);
    auto& d = openDialog();
    d.setRecording(inputs.file("long.wav"));
    d.setText(inputs.file("long.txt"));
    d.start();
    ASSERT_TRUE(d.working());
    pump(200);
    click(d.closeButton());
    // The maker may already have stopped while the click was delivered.
    EXPECT_TRUE(d.status() == "Stopping…" || d.status() == "Cancelled: no module was made.") << d.status();
    EXPECT_TRUE(d.IsShown()) << "Cancel stops the work, not the dialog";
    waitForTheEnd(30);
    EXPECT_EQ(d.status(), "Cancelled: no module was made.");
    EXPECT_EQ(d.closeButton()->GetLabel(), "Close");
    EXPECT_TRUE(d.closeButton()->IsEnabled());
    EXPECT_TRUE(dataFiles().empty());
    EXPECT_EQ(count("SELECT count(*) AS n FROM sounds WHERE sfname='long.mp3';"), 0);

    // Closing the window while it works stops the maker too.
    d.start();
    ASSERT_TRUE(d.working());
    d.Close();
    EXPECT_FALSE(d.working());
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(MakeModuleDialogTest, SubtitlesWithTranslationsBecomeAModule) {
    writeFile(inputs.file("film.en.srt"),
              "\xEF\xBB\xBF"
              "1\r\n00:00:00,900 --> 00:00:03,000\r\n<i>My sister bought</i>\r\n\r\n"
              "2\r\n00:00:03,000 --> 00:00:04,500\r\na small red car last week.\r\n\r\n"
              "3\r\n00:00:05,000 --> 00:00:08,000\r\nCould you tell me where the nearest post office is?\r\n");
    writeFile(inputs.file("film.ru.vtt"),
              "WEBVTT\n\n00:01.000 --> 00:04.400\nМоя сестра купила машину.\n\n"
              "00:05.100 --> 00:07.900\nГде ближайшая почта?\n");
    auto& d = openDialog();
    d.setSource(MakeModuleDialog::Source::Subtitles);
    d.setRecording(recordingMp3());
    d.setText(inputs.file("film.en.srt"));
    d.setTranslations(inputs.file("film.ru.vtt"));
    d.setModuleName("Film");
    d.start();
    waitForTheEnd();
    EXPECT_EQ(d.status(), "Module \"Film\" made and added: 2 sentences. It is ready to learn.") << d.report();
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"Film.mp3", "Film.pos", "Film.txr", "Film.txt"}));
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2 WHERE stract='My sister bought a small red car last week.' "
                    "AND strtrn='Моя сестра купила машину.';"),
              1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM items2 WHERE strtrn='Где ближайшая почта?';"), 1);
}

}  // namespace
