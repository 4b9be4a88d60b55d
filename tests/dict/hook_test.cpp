// The dictionary hook: the plug-in comes from the program's folder and from
// nowhere else, it gets the point beside the pointer and the word cut to 99
// bytes; the clipboard way puts the word on the clipboard and presses Ctrl+C
// twice, with the key filter's count set before the first key.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/testutil.h"
#include "common/window_support.h"
#include "dict/DictW.h"
#include "dict/plugins/recorder.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Each folder holds a build of the plug-in under the file name kDictPluginFile: the recorder has
// "_ShowTransl" and the other one lacks it.
const std::string kRecorderDir = std::string(LX_TEST_PLUGINS) + "/recorder";
const std::string kNoShowDir = std::string(LX_TEST_PLUGINS) + "/noshow";

// Whether a file is mapped into this process (a loaded library is).
bool mapped(const std::string& path) {
    // Every line of the maps file that names a file ends with its path, from the first slash on;
    // the test is an exact match of that tail.
    std::ifstream maps("/proc/self/maps");
    // The path is made canonical first, so a relative or linked path matches the absolute form
    // listed in the maps file.
    const std::string canonical = fs::weakly_canonical(path).string();
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.substr(slash) == canonical) return true;
    }
    return false;
}
bool anyPluginMapped() {
    // This matches the file name anywhere in a line, so a plug-in loaded from any folder counts.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(kDictPluginFile) != std::string::npos) return true;
    return false;
}

// The recorder loaded from folder (already loaded by the hook: RTLD_NOLOAD).
const RecordedShow* recorded(const std::string& folder) {
    // With RTLD_NOLOAD, dlopen only returns a handle when the library is already loaded, so this
    // check never loads the plug-in itself. dlclose drops only the reference taken here, and the
    // hook still keeps the library loaded.
    void* h = dlopen((folder + "/" + kDictPluginFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<RecordedShowFn>(dlsym(h, "recordedShow"));
    dlclose(h);
    return fn ? fn() : nullptr;
}

}  // namespace

TEST(DictionaryPlugIn, TheDefaultFolderIsTheProgramsOwn) {
    EXPECT_EQ(fs::canonical(programFolder()), fs::canonical(LX_TEST_EXE_DIR));
}

TEST(DictionaryPlugIn, ALibraryInTheWorkingDirectoryIsIgnored) {
    ScratchDir cwd("lx-dict-cwd"), empty("lx-dict-empty");
    // The only copy of the recorder is now in the working directory. The next loop shows that an
    // empty folder, "." and "" do not lead the hook to that copy.
    fs::copy_file(kRecorderDir + "/" + kDictPluginFile, cwd.file(kDictPluginFile));
    ChangeDir in(cwd.path());
    for (const std::string& folder : {empty.path().string(), std::string("."), std::string("")}) {
        SCOPED_TRACE("folder '" + folder + "'");
        Dictionary dict(folder);
        dict.ShowDictionary("apple", 0, nullptr, 500, 300);
        EXPECT_FALSE(dict.InitDict());
    }
    EXPECT_FALSE(mapped(cwd.file(kDictPluginFile)));

    // The same copy does load when its folder is named outright, so the negatives above are not
    // caused by a broken copy.
    Dictionary fromFolder(cwd.path().string());
    EXPECT_TRUE(fromFolder.InitDict());
}

// Run as a child process with the recorder's folder as working directory and
// on the library search path: the program's own folder has no plug-in, so
// none may be loaded.
TEST(DictionaryPlugIn, ChildNeitherSearchPathNorWorkingDirectory) {
    // This test runs only when the parent has set LX_DICT_CHILD.
    if (!std::getenv("LX_DICT_CHILD")) GTEST_SKIP() << "runs as a child of NeitherSearchPathNorWorkingDirectory";
    // Precondition: the child's program folder holds no plug-in, so any load would have to come
    // from the search path or the working directory.
    ASSERT_FALSE(fs::exists(programFolder() + "/" + kDictPluginFile));
    Dictionary dict;
    dict.ShowDictionary("apple", 0, nullptr, 500, 300);
    EXPECT_FALSE(dict.InitDict());
    EXPECT_FALSE(anyPluginMapped());
}

TEST(DictionaryPlugIn, NeitherSearchPathNorWorkingDirectory) {
    std::vector<std::string> env;
    // The inherited LD_LIBRARY_PATH is dropped, so the child's search path holds only the
    // recorder's folder.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(*e);
    env.push_back("LD_LIBRARY_PATH=" + kRecorderDir);
    env.push_back("LX_DICT_CHILD=1");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=DictionaryPlugIn.ChildNeitherSearchPathNorWorkingDirectory"};
    std::vector<char*> argv, envp;
    // argv and envp point into the strings of args and env, so those vectors must outlive
    // posix_spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child inherits this working directory, the recorder's folder.
    ChangeDir in(kRecorderDir);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child's gtest run exits with 0 only when its one test passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child test failed";
}

TEST(DictionaryPlugIn, ShowTranslGetsThePointBesideThePointerAndTheWord) {
    Dictionary dict(kRecorderDir);
    int handle = 0;
    const std::string cyrillic60 = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "я";
        return s;
    }();
    struct Case {
        std::string word;
        int px, py;
        std::string expectedWord;
        int x, y;
    };
    // The hook hands over the point at the pointer plus (20, -20): (500, 300) becomes (520, 280),
    // and (0, 0) becomes (20, -20), so negative values pass through. "я" is two bytes, so 60
    // letters are 120 bytes. The embedded zero ends the word after "ab", and an empty word is
    // still passed on.
    const Case cases[] = {
        {"apple", 500, 300, "apple", 520, 280},
        {"tea", 0, 0, "tea", 20, -20},
        {std::string(120, 'a'), 10, 10, std::string(99, 'a'), 30, -10},
        {cyrillic60, 10, 10, cyrillic60.substr(0, 98), 30, -10},  // not 99: that would split a letter
        {std::string("ab\0cd", 5), 10, 10, "ab", 30, -10},
        {"", 10, 10, "", 30, -10},
    };
    ASSERT_TRUE(dict.InitDict());
    ASSERT_TRUE(recorded(kRecorderDir));
    // The recorder's counter lives as long as the loaded library, so it may already count calls
    // from earlier tests. Only the increase is checked.
    int calls = recorded(kRecorderDir)->calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedWord);
        dict.ShowDictionary(c.word, 0, &handle, c.px, c.py);
        const RecordedShow* seen = recorded(kRecorderDir);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->calls, ++calls);
        EXPECT_EQ(seen->handle, &handle);
        EXPECT_EQ(seen->x, c.x);
        EXPECT_EQ(seen->y, c.y);
        EXPECT_EQ(std::string(seen->word, seen->wordLength), c.expectedWord);
    }
}

TEST(DictionaryPlugIn, WithoutShowTranslNothingHappens) {
    Dictionary dict(kNoShowDir);
    dict.ShowDictionary("apple", 0, nullptr, 500, 300);
    dict.ShowDictionary("apple", 0, nullptr, 500, 300);
    EXPECT_FALSE(dict.InitDict());
    // The library is mapped, but without "_ShowTransl" InitDict stays false and nothing is called.
    EXPECT_TRUE(mapped(kNoShowDir + "/" + kDictPluginFile));
}

// A plug-in that was missing is looked for again at the next look-up.
TEST(DictionaryPlugIn, AMissingPlugInIsTriedAgainNextTime) {
    ScratchDir folder("lx-dict-later");
    Dictionary dict(folder.path().string());
    dict.ShowDictionary("apple", 0, nullptr, 500, 300);
    EXPECT_FALSE(dict.InitDict());
    fs::copy_file(kRecorderDir + "/" + kDictPluginFile, folder.file(kDictPluginFile));
    dict.ShowDictionary("pear", 0, nullptr, 500, 300);
    const RecordedShow* seen = recorded(folder.path().string());
    ASSERT_TRUE(seen);
    // The copy in the scratch folder is a separate library with its own counter, so this is its
    // first call.
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(std::string(seen->word), "pear");
}

namespace {

// Stands in for the application's key filter: records every key event with
// the count it finds, and lets the hook's own keys pass as the filter does.
struct KeyLog : wxEventFilter {
    struct Key {
        wxEventType type;
        int code;
        int countBefore;
        bool passed;
    };
    explicit KeyLog(Dictionary& d) : dict(d) { wxEvtHandler::AddFilter(this); }
    ~KeyLog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& e) override {
        const wxEventType t = e.GetEventType();
        if (t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP) {
            // The count is read before passOwnKey, which may change it. In the expected sequence
            // it falls by one with each key that passes.
            const int before = dict.iDictionaryShow;
            keys.push_back({t, static_cast<wxKeyEvent&>(e).GetKeyCode(), before, dict.passOwnKey()});
        }
        // Event_Skip lets every key go on to normal handling.
        return Event_Skip;
    }
    Dictionary& dict;
    std::vector<Key> keys;
};

}  // namespace

TEST(DictionaryClipboard, PutsTheWordOnTheClipboardAndPressesCtrlCTwice) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(50, 50), wxSize(300, 200));
    // The panel takes the keyboard focus, so the simulated keys arrive as key events that the
    // filter sees.
    auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    frame->Show();
    frame->Raise();
    panel->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == panel; }));

    const std::pair<int, std::string> cases[] = {{1, "apple"}, {2, "яблоко"}};  // 2: not offered, same way
    for (const auto& [mode, word] : cases) {
        SCOPED_TRACE(word);
        // The folder does not exist, so no plug-in loads and the hook takes the clipboard way.
        Dictionary dict("/nonexistent");
        KeyLog log(dict);
        dict.ShowDictionary(word, mode, nullptr, 0, 0);
        waitFor([&] { return log.keys.size() >= 6; });
        // Six keys are expected. Pumping a little longer lets a seventh key show up in the log if
        // one is sent.
        pump(100);  // a seventh key would come now

        const wxEventType down = wxEVT_KEY_DOWN, up = wxEVT_KEY_UP;
        // The count starts at 4 and drops by one on each passed key. The C key-up that reaches 0
        // and the Control key-up find 0 and are not passed.
        const std::vector<std::tuple<wxEventType, int, int, bool>> expected = {
            {down, WXK_CONTROL, 4, true}, {down, 'C', 3, true}, {up, 'C', 2, true},
            {down, 'C', 1, true},         {up, 'C', 0, false},  {up, WXK_CONTROL, 0, false},
        };
        std::vector<std::tuple<wxEventType, int, int, bool>> seen;
        for (const auto& k : log.keys) seen.emplace_back(k.type, k.code, k.countBefore, k.passed);
        EXPECT_EQ(seen, expected);
        // When the sequence ends, the count is back at zero.
        EXPECT_EQ(dict.iDictionaryShow, 0);

        ASSERT_TRUE(wxTheClipboard->Open());
        wxTextDataObject text;
        EXPECT_TRUE(wxTheClipboard->GetData(text));
        wxTheClipboard->Close();
        // The clipboard holds the word exactly as it was given, in UTF-8.
        EXPECT_EQ(text.GetText().utf8_string(), word);
    }
    frame->Destroy();
    // Pumping lets the frame's deletion be processed before the next test.
    pump(50);
}
