// The installed program: `cmake --install` into a scratch prefix made
// read-only, started as a learner would start it. Its pictures and pages come
// from its folder; the study database, the modules and the sample module go
// to $XDG_DATA_HOME/Lexorin; nothing is written beside the program.
//
// Tests run as root, whom permissions do not stop: the install's marker file
// is what sends root's files to the data folder. Without the marker, the same
// checks run as the unprivileged user "nobody" (when there is one), for whom
// the read-only folder itself is the reason.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "common/testutil.h"
#include "fixtures/audio.h"
#include "text/folders.h"
#include "xwindows.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int queryInt(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

// Every file and folder under root with its size: a folder that nothing wrote
// to compares equal.
std::map<std::string, uintmax_t> listing(const fs::path& root) {
    std::map<std::string, uintmax_t> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::error_code ec;
        out[fs::relative(e.path(), root).string()] = e.is_regular_file(ec) ? e.file_size(ec) : 0;
    }
    return out;
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& path) {
    const std::string b = readFile(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {be32(16), be32(20)};
}

// Who runs the program: root as the tests do, or an unprivileged user.
struct Runner {
    uid_t uid = 0;
    gid_t gid = 0;
    bool root() const { return uid == 0; }
};

std::optional<Runner> nobody() {
    const passwd* pw = getpwnam("nobody");
    if (!pw || pw->pw_uid == 0 || access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
    return Runner{pw->pw_uid, pw->pw_gid};
}

// The installed `lexorin` command started with a home of its own.
class Installed {
public:
    Installed(const std::string& command, const std::string& home, const Runner& who,
              std::vector<std::string> args, bool display) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool keep = true;
            for (const char* drop : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XAUTHORITY="})
                keep = keep && v.rfind(drop, 0) != 0;
            if (!display && v.rfind("DISPLAY=", 0) == 0) keep = false;
            if (keep) env.push_back(v);
        }
        env.push_back("HOME=" + home);
        env.push_back("SDL_AUDIODRIVER=dummy");
        if (display && std::getenv("XAUTHORITY")) env.push_back("XAUTHORITY=" + home + "/.Xauthority");
        std::vector<std::string> argv;
        if (!who.root()) {
            argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(who.uid), "--regid=" + std::to_string(who.gid),
                    "--clear-groups", "--"};
        }
        argv.push_back(command);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, a[0], nullptr, nullptr, a.data(), e.data()), 0);
    }
    ~Installed() {
        if (m_pid > 0 && running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() {
        if (m_done) return false;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_done = true;
        return !m_done;
    }
    int wait(std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        if (!m_done) return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    void signal(int sig) { kill(m_pid, sig); }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = 0;
};

class Install : public ::testing::Test {
protected:
    // The install, once per test program (each test runs in its own).
    static void SetUpTestSuite() {
        s_prefix = new ScratchDir("lx-prefix");
        fs::permissions(s_prefix->path(), fs::perms(0755));
        std::string out;
        s_installed = fx::run(fx::shellQuote(LX_CMAKE_COMMAND) + " --install " + fx::shellQuote(LX_BINARY_DIR) +
                                  " --prefix " + fx::shellQuote(s_prefix->path().string()) + " 2>&1",
                              &out);
        if (!s_installed) std::fprintf(stderr, "%s\n", out.c_str());
    }
    static void TearDownTestSuite() {
        fx::run("chmod -R u+w " + fx::shellQuote(s_prefix->path().string()));
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_installed) << "cmake --install failed"; }

    static fs::path prefix() { return s_prefix->path(); }
    static fs::path programDir() { return prefix() / "lib/lexorin"; }
    static std::string command() { return (prefix() / "bin/lexorin").string(); }
    // The command the menu entry starts (its Exec= line, found in bin/ as the
    // desktop would find it on the PATH).
    static std::string menuCommand() {
        const std::string entry = readFile((prefix() / "share/applications/org.lexorin.Lexorin.desktop").string());
        const size_t at = entry.find("\nExec=");
        if (at == std::string::npos) return {};
        const std::string exec = entry.substr(at + 6, entry.find_first_of(" \n", at + 6) - at - 6);
        return (prefix() / "bin" / exec).string();
    }

    static ScratchDir* s_prefix;
    static bool s_installed;
};
ScratchDir* Install::s_prefix = nullptr;
bool Install::s_installed = false;

TEST_F(Install, LaysOutTheProgramTheCommandTheMenuEntryAndTheIcons) {
    EXPECT_TRUE(fs::is_symlink(prefix() / "bin/lexorin"));
    EXPECT_EQ(fs::canonical(prefix() / "bin/lexorin"), fs::canonical(programDir() / "lexorin"));
    for (const char* cmd : {"lx-makemodule", "lx-speechcheck"})
        EXPECT_EQ(fs::canonical(prefix() / "bin" / cmd), fs::canonical(programDir() / cmd)) << cmd;
    for (const char* f : {"libZUVire.so", "Bmps/splash.png", "Bmps/next_onn.png", "Data/About.htm", "Data/Help.htm",
                          "Data/Everyday.txt", "Data/Everyday.mp3", "Data/Everyday.pos", "Data/Everyday.txr",
                          "Data/Everyday.ims", kInstalledMarker})
        EXPECT_TRUE(fs::is_regular_file(programDir() / f)) << f;
    EXPECT_FALSE(fs::exists(programDir() / "Bmps/src")) << "the pictures' sources stay in the source tree";
    // The Russian interface, where gettext programs keep their catalogs; the
    // program finds it from its own folder (lib/lexorin/../../share/locale).
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/locale/ru/LC_MESSAGES/lexorin.mo"));

    const fs::path icons = prefix() / "share/icons/hicolor";
    for (int size : {32, 48, 128}) {
        const std::string png = (icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps/lexorin.png").string();
        EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
    }
    EXPECT_NE(readFile((icons / "scalable/apps/lexorin.svg").string()).find("<svg"), std::string::npos);

    const std::string desktop = (prefix() / "share/applications/org.lexorin.Lexorin.desktop").string();
    const std::string entry = readFile(desktop);
    EXPECT_NE(entry.find("\nExec=lexorin\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=lexorin\n"), std::string::npos);
    if (access("/usr/bin/desktop-file-validate", X_OK) != 0) GTEST_SKIP() << "desktop-file-validate is not installed";
    std::string report;
    EXPECT_TRUE(fx::run("desktop-file-validate " + fx::shellQuote(desktop) + " 2>&1", &report)) << report;
    EXPECT_EQ(report, "");
}

// The installed commands: what bin/ holds.
std::set<std::string> commandsIn(const fs::path& bin) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(bin)) out.insert(e.path().filename().string());
    return out;
}

// Every text between <tag> and </tag> in an XML file as simple as ours.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        const size_t end = xml.find(close, at);
        if (end == std::string::npos) break;
        out.push_back(xml.substr(at, end - at));
    }
    return out;
}

// What software centres show: the metadata names the menu entry by its own
// file name, every installed command, this version and a picture the README
// shows too, and the validator finds nothing to say beyond hints.
TEST_F(Install, DescribesTheProgramToSoftwareCentres) {
    const fs::path metainfo = prefix() / "share/metainfo/org.lexorin.Lexorin.metainfo.xml";
    const std::string xml = readFile(metainfo.string());
    ASSERT_FALSE(xml.empty()) << metainfo;
    EXPECT_EQ(elements(xml, "id"), std::vector<std::string>{"org.lexorin.Lexorin"});
    const auto launchable = xml.find("<launchable type=\"desktop-id\">org.lexorin.Lexorin.desktop</launchable>");
    EXPECT_NE(launchable, std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/applications/org.lexorin.Lexorin.desktop"));

    const auto binaries = elements(xml, "binary");
    EXPECT_EQ(std::set<std::string>(binaries.begin(), binaries.end()), commandsIn(prefix() / "bin"));
    EXPECT_NE(xml.find("<release version=\"" LX_VERSION "\""), std::string::npos) << "the newest release is this one";
    const auto images = elements(xml, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::path(LX_SOURCE_DIR) / "docs" / fs::path(images[0]).filename()))
        << images[0] << " is published from docs/";

    if (access("/usr/bin/appstreamcli", X_OK) != 0) GTEST_SKIP() << "appstreamcli is not installed";
    std::string report;
    EXPECT_TRUE(fx::run("appstreamcli validate --no-net " + fx::shellQuote(metainfo.string()) + " 2>&1", &report))
        << report;
    for (const char* level : {"E: ", "W: ", "I: "}) EXPECT_EQ(report.find(level), std::string::npos) << report;
}

// Every installed command has its manual page, which man renders without a
// warning and which names the command and this version.
TEST_F(Install, EveryCommandHasAManualPage) {
    if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
    const auto commands = commandsIn(prefix() / "bin");
    ASSERT_FALSE(commands.empty());
    for (const std::string& cmd : commands) {
        SCOPED_TRACE(cmd);
        const fs::path page = prefix() / "share/man/man1" / (cmd + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(page)) << page;
        const std::string q = fx::shellQuote(page.string());
        std::string warnings, text;
        EXPECT_TRUE(fx::run("MANWIDTH=80 man --warnings -l " + q + " 2>&1 >/dev/null", &warnings));
        EXPECT_EQ(warnings, "");
        ASSERT_TRUE(fx::run("MANWIDTH=80 man -l " + q + " 2>/dev/null", &text));
        const size_t name = text.find("NAME\n       " + cmd + " ");
        ASSERT_NE(name, std::string::npos) << text.substr(0, 300);
        EXPECT_EQ(text[text.find_first_not_of(' ', name + 12 + cmd.size())], '-') << "NAME: the command - what it does";
        EXPECT_NE(text.find("Lexorin " LX_VERSION), std::string::npos);
        // gzip -n: no file name (flag 0x08) and no time stamp inside, so a
        // rebuild gives the same bytes.
        const std::string gz = readFile(page.string());
        ASSERT_GE(gz.size(), 10u);
        EXPECT_EQ(gz[3] & 0x08, 0);
        EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));
    }
}

struct Learner {
    const char* name;
    bool marker;  // the install's marker stays
    bool root;    // else the unprivileged user
};

void PrintTo(const Learner& l, std::ostream* os) { *os << l.name; }

class InstalledRun : public Install, public ::testing::WithParamInterface<Learner> {};

// The whole life of an installed program in a read-only folder: the first
// start (from the menu entry's command line) copies the sample module into the data folder and imports it, the
// settings go to the config folder; -additems unpacks and imports a module
// there, and -bname's relative names land there too.
TEST_P(InstalledRun, KeepsTheLearnersFilesInTheDataFolder) {
    const Learner& l = GetParam();
    Runner who;
    if (!l.root) {
        const auto user = nobody();
        if (!user) GTEST_SKIP() << "no unprivileged user to run as";
        who = *user;
    }
    if (!l.marker) fs::remove(programDir() / kInstalledMarker);
    ASSERT_TRUE(fx::run("chmod -R a-w " + fx::shellQuote(programDir().string())));
    const auto before = listing(programDir());

    ScratchDir scratch("lx-home");
    fs::permissions(scratch.path(), fs::perms(0755));
    const std::string home = scratch.file("home");
    fs::create_directories(home);
    if (const char* xauth = std::getenv("XAUTHORITY")) fs::copy_file(xauth, home + "/.Xauthority");
    // A second module, as a learner would download it.
    const std::string sample = (programDir() / "Data/Everyday").string();
    const std::string work = scratch.file("work");
    fs::create_directories(work);
    for (const char* ext : {".txt", ".mp3", ".pos"}) fs::copy_file(sample + ext, work + "/Second" + ext);
    ASSERT_TRUE(fx::run("cd " + fx::shellQuote(work) + " && zip -q Second.zip Second.txt Second.mp3 Second.pos"));
    const std::string zip = work + "/Second.zip";
    if (!who.root()) {
        ASSERT_TRUE(fx::run("chown -R " + std::to_string(who.uid) + " " + fx::shellQuote(home)));
    }

    const std::string data = home + "/.local/share/Lexorin";
    const std::string db = data + "/LX_01.db";
    {
        Installed first(menuCommand(), home, who, {}, /*display=*/true);
        const auto end = std::chrono::steady_clock::now() + 60s;
        bool ready = false;
        while (!ready && first.running() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(200ms);
            ready = fs::exists(home + "/.config/Lexorin/LexorinWx.ini") &&
                    queryInt(db, "SELECT count(*) FROM sounds WHERE sfname='Everyday.mp3';") == 1;
        }
        ASSERT_TRUE(ready) << "the first start did not import the sample module into " << db;
        while (!processShowsWindow(first.pid(), 600, 500) && first.running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(processShowsWindow(first.pid(), 600, 500)) << "the main window comes up";
        EXPECT_TRUE(first.running());
        first.signal(SIGTERM);
        EXPECT_EQ(first.wait(), 0);
    }
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM items2;"), 20);
    for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims"})
        EXPECT_EQ(readFile(data + "/Data/Everyday" + ext), readFile(sample + ext)) << ext;
    EXPECT_TRUE(fs::is_directory(data + "/Saved"));
    EXPECT_NE(readFile(home + "/.config/Lexorin/LexorinWx.ini").find("SampleOffered=1"), std::string::npos);

    {
        Installed import(command(), home, who, {"-additems", zip}, /*display=*/false);
        EXPECT_EQ(import.wait(), 0);
    }
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM sounds;"), 2);
    EXPECT_TRUE(fs::exists(data + "/Data/Second.mp3"));
    {
        Installed other(command(), home, who, {"-bname", "other.db", "-additems", zip}, /*display=*/false);
        EXPECT_EQ(other.wait(), 0);
    }
    EXPECT_EQ(queryInt(data + "/other.db", "SELECT count(*) FROM sounds;"), 1);

    if (!who.root()) {
        struct stat st {};
        ASSERT_EQ(stat(db.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, who.uid) << "the learner owns their database";
    }
    EXPECT_EQ(listing(programDir()), before) << "nothing was written beside the installed program";
}

INSTANTIATE_TEST_SUITE_P(Learners, InstalledRun,
                         ::testing::Values(Learner{"RootWithTheInstallMarker", true, true},
                                           Learner{"UnprivilegedUserReadOnlyFolder", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The Debian package as `cpack -G DEB` makes it, looked over by lintian:
// no error, and no warning but those listed here with the reason each stays.
TEST(DebianPackage, PassesLintian) {
#ifdef LX_SANITIZED
    GTEST_SKIP() << "the package is made and looked over in the plain build";
#endif
    if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed";
    const std::map<std::string, std::string> accepted = {
        // cpack's generator calls ldconfig after installing any shared object
        // under /usr/lib and has no switch to leave it out; ours is the
        // dictionary plug-in, loaded by its path from /usr/lib/lexorin, so
        // the call is needless and harmless.
        {"maintscript-calls-ldconfig", "cpack adds it for the plug-in"},
    };
    ScratchDir out("lx-deb");
    std::string log;
    ASSERT_TRUE(fx::run(fx::shellQuote(LX_CPACK_COMMAND) + " -G DEB --config " +
                            fx::shellQuote(std::string(LX_BINARY_DIR) + "/CPackConfig.cmake") + " -B " +
                            fx::shellQuote(out.path().string()) + " 2>&1",
                        &log))
        << log;
    std::string deb;
    for (const auto& e : fs::directory_iterator(out.path()))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << log;
    EXPECT_EQ(fs::path(deb).filename().string(), "lexorin_" LX_VERSION "_amd64.deb");

    std::string report;
    fx::run("lintian --no-tag-display-limit " + fx::shellQuote(deb) + " 2>&1", &report);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // "E: lexorin: tag [detail]"
        if (line.size() < 3 || line[1] != ':') continue;
        const size_t at = line.find(": ", 3);
        const std::string tag = line.substr(at + 2, line.find(' ', at + 2) - at - 2);
        if (line[0] == 'E') ADD_FAILURE() << line;
        if (line[0] == 'W' && !accepted.count(tag)) ADD_FAILURE() << line;
    }
}

}  // namespace
