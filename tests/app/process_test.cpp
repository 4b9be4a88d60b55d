// The program as a process: start-up, single instance, signals, import mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <wx/version.h>

#include "common/childprocess.h"
#include "common/testutil.h"
#include "site/standin.h"
#include "xwindows.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(LX_BINARY_DIR) + "/lexorin";

class Lexorin {
public:
    // extraEnv: more NAME=value entries for the program's environment.
    // program: the build's, or a copy in a folder of its own.
    Lexorin(const ScratchDir& home, std::vector<std::string> args, bool display = true,
            const std::vector<std::string>& extraEnv = {}, const std::string& program = kProgram) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0)
                continue;
            if (!display && v.rfind("DISPLAY=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("HOME=" + home.path().string());
        env.push_back("XDG_CONFIG_HOME=" + home.file("config"));
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        args.insert(args.begin(), program);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    }
    ~Lexorin() {
        if (m_pid > 0 && running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() {
        if (m_done) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_done = true;
            m_status = status;
            return false;
        }
        return true;
    }
    // Exit status, or -1 when it did not end in time (or ended by a signal).
    int wait(std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        if (!m_done) return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    void signal(int sig) { kill(m_pid, sig); }
    pid_t pid() const { return m_pid; }
    // After wait(): the signal that ended it, or 0.
    int endingSignal() const { return m_done && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = 0;
};

int tableCount(const std::string& db) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('answcn','items2','sounds','wrdstt');", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

// Waits while the program runs until done() holds; false when it does not
// within the limit or the program ended first.
bool waitUntil(Lexorin& p, const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && p.running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return done();
}

// The main window is up: the settings file holds the client id, the database
// has its tables, and the window is on the display.
bool waitUntilStarted(Lexorin& p, const ScratchDir& home, const std::string& db) {
    return waitUntil(p, [&] {
        return std::filesystem::exists(home.file("config/Lexorin/LexorinWx.ini")) && tableCount(db) == 4 &&
               processShowsWindow(p.pid(), 600, 500);
    }) && p.running();
}

bool windowShown(const std::string& title) {
    for (const std::string& t : viewableWindowTitles())
        if (t == title) return true;
    return false;
}

TEST(Process, StartsUpAndClosesOnSigtermSavingTheSettings) {
    ScratchDir home;
    const std::string db = home.file("other.db");
    const std::string log = std::string(LX_BINARY_DIR) + "/lx_log.txt";  // beside the program
    std::filesystem::remove(log);
    Lexorin p(home, {"-debug", "-bname", db});
    ASSERT_TRUE(waitUntilStarted(p, home, db));
    // The start-up ends after the window shows: its last word is the log's line.
    ASSERT_TRUE(waitUntil(p, [&] { return readFile(log).find("Main window ready after ") != std::string::npos; }));
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_NE(readFile(log).find("Main window ready after "), std::string::npos);
    std::filesystem::remove(log);
    const std::string ini = readFile(home.file("config/Lexorin/LexorinWx.ini"));
    for (const char* key : {"LXClientID=", "Left=", "ImgHeight=", "AddSTime=3000", "AdjustSLevel="})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
}

// A settings file with broken lines, or one far too large: the window comes
// up with a notice beside it that waits for nobody, and SIGTERM ends the
// program as closing the window does. (The toolkit's reader stopped the first
// with an assertion box before any window, and took minutes over the second.)
TEST(Process, ADamagedSettingsFileIsANoticeAndSigtermStillEndsTheProgram) {
    std::string large = "[Common]\n";
    // Keys in a scrambled order (the product needs more than an int).
    for (long long i = 0; large.size() <= 25u << 20; ++i) large += "K" + std::to_string(i * 7919 % 1500007) + "=1\n";
    const struct {
        const char* what;
        std::string file;
        std::string keptIn;  // where the learner's file is afterwards
    } cases[] = {
        {"broken lines", "[Common]\n=x\nPlayDelay=5\n[Common]\nno equals sign\n", "LexorinWx.ini"},
        {"25 MB", large, "LexorinWx.ini.bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir home;
        const std::string db = home.file("study.db");
        std::filesystem::create_directories(home.path() / "config/Lexorin");
        writeFile(home.file("config/Lexorin/LexorinWx.ini"), c.file);
        Lexorin p(home, {"-bname", db});
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (p.running() && !windowShown("Lexorin settings") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(windowShown("Lexorin settings")) << "no notice";
        EXPECT_TRUE(windowShown("Lexorin")) << "the main window is up beside it";
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
        const std::string kept = readFile(home.file("config/Lexorin/" + c.keptIn));
        EXPECT_EQ(kept.substr(0, c.file.size()), c.file) << "the learner's lines stay";
        EXPECT_NE(readFile(home.file("config/Lexorin/LexorinWx.ini")).find("\nAddSTime=3000\n"), std::string::npos)
            << "the settings were saved";
    }
}

TEST(Process, SecondCopyIsRefusedAndTheFirstGoesOn) {
    ScratchDir home;
    const std::string db = home.file("study.db");
    Lexorin first(home, {"-bname", db});
    ASSERT_TRUE(waitUntilStarted(first, home, db));
    Lexorin second(home, {"-bname", home.file("second.db")});
    ASSERT_TRUE(waitUntil(second, [] { return windowShown("Ooops..."); }) && second.running())
        << "the warning box waits for the learner";
    second.signal(SIGTERM);  // dismisses the box
    EXPECT_EQ(second.wait(), 255);
    EXPECT_FALSE(std::filesystem::exists(home.file("second.db")));
    EXPECT_TRUE(first.running());
    first.signal(SIGINT);
    EXPECT_EQ(first.wait(), 0);
}

TEST(Process, LockOfAKilledCopyIsTakenOver) {
    ScratchDir home;
    const std::string db = home.file("study.db");
    {
        Lexorin killed(home, {"-bname", db});
        ASSERT_TRUE(waitUntilStarted(killed, home, db));
        killed.signal(SIGKILL);
        killed.wait();
    }
    Lexorin again(home, {"-bname", db});
    ASSERT_TRUE(waitUntilStarted(again, home, db));
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

// Text, another program's SQLite file, a folder that is not there: the
// start-up says so and ends, and the file is as it was (no tables, no sample
// module added to another program's database).
TEST(Process, UnusableDatabaseIsReportedAndLeftAlone) {
    ScratchDir home;
    const std::string notes = home.file("notes.db"), other = home.file("other.sqlite");
    const std::string text = "these are my notes, not a database\n";
    writeFile(notes, text);
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &h), SQLITE_OK);
        sqlite3_exec(h, "CREATE TABLE bookmarks (url text); INSERT INTO bookmarks VALUES ('https://example.org');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    const std::string otherBytes = readFile(other);
    for (const std::string& db : {notes, other, std::string("/proc/no/such/folder.db")}) {
        Lexorin p(home, {"-bname", db});
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (p.running() && !windowShown("Ooops....") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(windowShown("Ooops....")) << "the message waits for the learner: " << db;
        EXPECT_FALSE(windowShown("Lexorin settings"));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0) << db;
    }
    EXPECT_EQ(readFile(notes), text);
    EXPECT_EQ(readFile(other), otherBytes);
}

// The program's folder held the learner's database, and the learner's files
// now go to the data folder (the folder became read-only, or the program was
// installed over it): the start-up says where the data now lives and that
// the old database was found, and leaves that file alone.
TEST(Process, ADatabaseLeftInTheProgramFolderIsSaidWhenTheDataFolderTakesOver) {
    namespace fs = std::filesystem;
    ProgramFolder program;
    writeFile(program.file("lexorin-installed"), "");
    fs::create_directory_symlink(fs::path(LX_BINARY_DIR) / "Bmps", program.file("Bmps"));
    for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims"})
        fs::create_symlink(fs::path(LX_BINARY_DIR) / ("Data/Everyday" + std::string(ext)),
                           program.file("Data/Everyday" + std::string(ext)));
    const std::string old = program.file("LX_01.db");
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(old.c_str(), &h), SQLITE_OK);
        sqlite3_exec(h, "CREATE TABLE items2 (ididnt integer primary key, stract text); INSERT INTO items2 (stract) "
                        "VALUES ('my answers');", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    const std::string oldBytes = readFile(old);
    ScratchDir home;
    Lexorin p(home, {}, true, {}, program.program());
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (p.running() && !windowShown("Lexorin data folder") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(windowShown("Lexorin data folder"));
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(tableCount(home.file(".local/share/Lexorin/LX_01.db")), 4) << "a new database in the data folder";
    EXPECT_EQ(readFile(old), oldBytes);
}

// The start-up shows its message in nested event loops while it still works
// on the splash: a signal at any moment of it must end the program cleanly,
// neither freeing the splash under the start-up nor leaving a box up.
TEST(Process, SignalAtAnyMomentOfAFailedStartUpEndsIt) {
    ScratchDir home;
    const std::string notes = home.file("notes.db");
    const std::string text = "these are my notes, not a database\n";
    writeFile(notes, text);
    for (int ms = 200; ms <= 3000; ms += 200) {
        Lexorin p(home, {"-bname", notes});
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        p.signal(SIGTERM);
        const int status = p.wait(20s);
        // Before its handlers are in place the signal simply ends it.
        EXPECT_TRUE(status == 0 || p.endingSignal() == SIGTERM)
            << "signal after " << ms << " ms: status " << status << ", signal " << p.endingSignal();
    }
    EXPECT_EQ(readFile(notes), text);
}

TEST(Process, ImportModeNeedsNoDisplayAndReturnsTheResult) {
    ScratchDir home;
    const std::string db = home.file("study.db");
    writeFile(home.file("notes.doc"), "x");
    struct Case {
        std::string file;
        int status;
    } cases[] = {
        {home.file("notes.doc"), 6},     // not a module file
        {home.file("lesson-x.txt"), 2},  // its .mp3 and .pos are not in Data/
    };
    for (const Case& c : cases) {
        Lexorin p(home, {"-bname", db, "-additems", c.file}, /*display=*/false);
        EXPECT_EQ(p.wait(), c.status) << c.file;
    }
    EXPECT_EQ(tableCount(db), 4);
}

// ---------------------------------------------------------------- the site

// The program with the network watch preloaded: every connect, datagram and
// host-name look-up it (or a process it starts) tries is a line of log.
std::vector<std::string> netwatchEnv(const std::string& log) {
    return {"LD_PRELOAD=" + std::string(LX_NETWATCH), "LX_NETWATCH_LOG=" + log};
}
// The log's lines about the network ("<pid> connect 127.0.0.1 8080",
// "<pid> resolve host"); the "loaded" lines say the watch was there.
std::vector<std::string> networkAttempts(const std::string& log, int* loaded = nullptr) {
    std::vector<std::string> out;
    std::istringstream in(readFile(log));
    if (loaded) *loaded = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" loaded") != std::string::npos) {
            if (loaded) ++*loaded;
        } else {
            out.push_back(line);
        }
    }
    return out;
}
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// A clean start with no site set: the program goes nowhere on the network.
TEST(Process, NoSiteNoNetworkRequestAtStart) {
    ScratchDir home;
    const std::string db = home.file("study.db"), log = home.file("net.log");
    {
        Lexorin p(home, {"-bname", db}, true, netwatchEnv(log));
        ASSERT_TRUE(waitUntilStarted(p, home, db));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    int loaded = 0;
    const std::vector<std::string> attempts = networkAttempts(log, &loaded);
    EXPECT_GE(loaded, 1) << "the watch was in the program";
    EXPECT_TRUE(attempts.empty()) << joined(attempts);
}

// With SiteHost naming a site: the probe, then the version query, byte for
// byte as the site expects them, and nothing to anywhere else.
TEST(Process, WithASiteTheStartUpProbesAndAsksForTheVersion) {
    StandInSite site([](const std::string& request) {
        if (request.rfind("GET /robots.txt ", 0) == 0) return httpAnswer("200 OK", "User-agent: *\nDisallow:\n");
        return httpAnswer("200 OK", "{\"LXVersion\":\"10.0.9.1\"}", "Content-Type: application/json\r\n");
    });
    ScratchDir home;
    const std::string db = home.file("study.db"), log = home.file("net.log");
    std::filesystem::create_directories(home.path() / "config/Lexorin");
    writeFile(home.file("config/Lexorin/LexorinWx.ini"), "[Common]\nLXClientID=ABCDEFGHIJKLMNOPQRSTUV\nSiteHost=" +
                                                           site.host().ToStdString() + "\n");
    {
        Lexorin p(home, {"-bname", db}, true, netwatchEnv(log));
        ASSERT_TRUE(waitUntilStarted(p, home, db));
        // The question runs beside the start-up: its end is waited for here.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (site.requests().size() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    const std::string tail = " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\nHost: 127.0.0.1:" +
                             std::to_string(site.port()) + "\r\nUser-Agent: " +
                             wxString(wxVERSION_STRING).ToStdString() + "\r\n\r\n";
    const std::vector<std::string> want = {
        "GET /robots.txt" + tail,
        "GET /get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABCDEFGHIJKLMNOPQRSTUV&clntvr=10.0.8.7" + tail,
    };
    EXPECT_EQ(site.requests(), want);
    const std::string port = std::to_string(site.port());
    int connects = 0;
    for (const std::string& line : networkAttempts(log)) {
        if (line.find(" connect ") != std::string::npos) {
            ++connects;
            EXPECT_NE(line.find(" connect 127.0.0.1 " + port), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find(" resolve 127.0.0.1"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(connects, 2);
}

// The main window comes while the site holds the start-up's first request:
// the start-up never waits for the network. Once the site answers, the
// program goes on to ask for the version, which shows that its request was
// still under way when the window came (a client that had given up would not).
TEST(Process, TheMainWindowComesWhileTheSiteHoldsTheQuestion) {
    StandInSite site([](const std::string& request) {
        if (request.rfind("GET /robots.txt ", 0) == 0) return heldAnswer(httpAnswer("200 OK", ""));
        return httpAnswer("200 OK", "{\"LXVersion\":\"10.0.9.1\"}");
    });
    ScratchDir home;
    const std::string db = home.file("study.db");
    std::filesystem::create_directories(home.path() / "config/Lexorin");
    writeFile(home.file("config/Lexorin/LexorinWx.ini"), "[Common]\nLXClientID=ABCDEFGHIJKLMNOPQRSTUV\nSiteHost=" +
                                                           site.host().ToStdString() + "\n");
    Lexorin p(home, {"-bname", db});
    const auto until = [&p](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!done() && p.running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        return done();
    };
    ASSERT_TRUE(until([&] { return processShowsWindow(p.pid(), 600, 500); }));
    EXPECT_EQ(site.holding(), 1);
    EXPECT_EQ(site.requests().size(), 1u);
    site.release();
    EXPECT_TRUE(until([&] { return site.requests().size() == 2; }));
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// The comments and pictures windows, and the main window, keep the places
// and sizes the settings file gives them from one run to the next.
TEST(Process, WindowsKeepTheirPlaceBetweenRuns) {
    ScratchDir home;
    const std::string db = home.file("study.db");
    const std::vector<std::pair<std::string, int>> place = {
        {"Left", 30},      {"Top", 40},      {"CmnLeft", 30},  {"CmnTop", 660},    {"CmnWidth", 420},
        {"CmnHeight", 130}, {"ImgLeft", 760}, {"ImgTop", 40},  {"ImgWidth", 310},  {"ImgHeight", 560},
    };
    std::string ini = "[Common]\n";
    for (const auto& [key, value] : place) ini += key + "=" + std::to_string(value) + "\n";
    std::filesystem::create_directories(home.path() / "config/Lexorin");
    writeFile(home.file("config/Lexorin/LexorinWx.ini"), ini);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            Lexorin p(home, {"-bname", db});
            ASSERT_TRUE(waitUntilStarted(p, home, db));
            p.signal(SIGTERM);
            EXPECT_EQ(p.wait(), 0);
        }
        const std::string saved = readFile(home.file("config/Lexorin/LexorinWx.ini"));
        for (const auto& [key, value] : place)
            EXPECT_NE(saved.find("\n" + key + "=" + std::to_string(value) + "\n"), std::string::npos)
                << key << " in\n" << saved;
    }
}

}  // namespace
