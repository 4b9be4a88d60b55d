// Module import: a .pos, a .txt and a .txr from the input (in that order,
// between separators; a missing part is a missing file) imported by AddItems
// into an in-memory study database. A module goes in whole or not at all, and
// every stored text is in the stored form.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "db/dbdeals.h"
#include "fuzzsupport.h"
#include "text/storedtext.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTimesPuzzle = 7;

// The import's folder ("Data/" under the working directory).
const std::string& moduleHome() {
    static const std::string home = lxfuzz::scratchDir() + "/import";
    return home;
}

DbDeals& database() {
    static DbDeals* db = [] {
        auto* d = new DbDeals;
        if (!d->openDB(":memory:")) lxfuzz::finding("cannot open an in-memory database", d->lastOpenError());
        return d;
    }();
    return *db;
}

long long count(DbDeals& db, const char* sql) {
    long long n = -1;
    db.exec(sql, [&n](int, const char* const*, const char* const* v) { n = v[0] ? std::atoll(v[0]) : -1; });
    return n;
}

// The stored form: at most kStoredTextMax bytes, single spaces, none at either
// end, no tabs or line breaks, apostrophes as "#*#".
void checkStoredText(const char* column, const char* text) {
    if (!text) return;
    const std::string_view s(text);
    const bool stored = s.size() <= kStoredTextMax && s.find_first_of("\t\n\r'") == std::string_view::npos &&
                        s.find("  ") == std::string_view::npos && (s.empty() || (s.front() != ' ' && s.back() != ' '));
    if (!stored) lxfuzz::finding("a text not in its stored form", std::string(column) + ": [" + std::string(s) + "]");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lxfuzz::absoluteArtifactPaths(argc, argv);
    lxfuzz::silenceMessages(true);
    fs::create_directories(moduleHome() + "/Data");
    lxfuzz::writeFile(moduleHome() + "/Data/fz.mp3", "");  // only its presence is checked
    database();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = lxfuzz::splitParts(lxfuzz::asView(data, size), 3);
    const std::string stem = moduleHome() + "/Data/fz";
    lxfuzz::writeFile(stem + ".pos", parts[0]);
    const bool haveText = parts.size() > 1;
    for (size_t k = 1; k < 3; ++k) {
        const std::string path = stem + (k == 1 ? ".txt" : ".txr");
        if (k < parts.size()) lxfuzz::writeFile(path, parts[k]);
        else ::unlink(path.c_str());
    }

    DbDeals& db = database();
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || ::chdir(moduleHome().c_str()) != 0) lxfuzz::finding("cannot change folder", std::strerror(errno));
    const int result = db.AddItems("fz.txt", kMaxTimesPuzzle);
    if (::fchdir(here) != 0) lxfuzz::finding("cannot change folder back", std::strerror(errno));
    ::close(here);

    const long long sounds = count(db, "SELECT count(*) FROM sounds;");
    const long long items = count(db, "SELECT count(*) FROM items2;");
    const std::string state = "result " + std::to_string(result) + ", " + std::to_string(sounds) + " modules, " +
                              std::to_string(items) + " sentences";
    if (!haveText) {
        LXFUZZ_CHECK(result == kAddTextUnreadable, state);
    } else {
        LXFUZZ_CHECK(result == kAddOk || result == kAddNoSentences, state);
    }
    if (result == kAddOk) {
        LXFUZZ_CHECK(sounds == 1 && items >= 1, state);
        LXFUZZ_CHECK(count(db, "SELECT count(*) FROM items2 WHERE isound <> (SELECT ididnt FROM sounds);") == 0, state);
        db.exec("SELECT strbef, stract, straft, strtrn FROM items2;",
                [](int n, const char* const* names, const char* const* values) {
                    for (int i = 0; i < n; ++i) checkStoredText(names[i], values[i]);
                });
    } else {
        LXFUZZ_CHECK(sounds == 0 && items == 0, state);
    }

    db.exec("DELETE FROM items2; DELETE FROM sounds; DELETE FROM sqlite_sequence;");
    return 0;
}
