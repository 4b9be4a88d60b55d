#include "db/integrity.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/dbdeals.h"

namespace {

using Clock = std::chrono::steady_clock;

// SQLite's extended result codes keep the primary code in the low byte, so masking with 0xFF lets
// every variant of CORRUPT or NOTADB count as damage.
bool isDamageCode(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

DbCheck checkDatabaseFile(const std::string& path, int budgetMs, const std::atomic<bool>* cancel) {
    const auto start = Clock::now();
    DbCheck result;
    // Every exit goes through done, so seconds is filled even when the stat or the open fails.
    auto done = [&](DbHealth h, std::string detail) {
        result.health = h;
        result.detail = std::move(detail);
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    };
    struct stat st {};
    // Only ENOENT means Missing; any other stat failure is Unreadable, with the system's text as
    // detail.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? done(DbHealth::Missing, "") : done(DbHealth::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return done(DbHealth::Unreadable, "not a regular file");

    DbDeals db;
    if (!db.openAsIs(path)) return done(DbHealth::Unreadable, db.lastOpenError());
    bool stopped = false;
    const auto deadline = start + std::chrono::milliseconds(budgetMs);
    db.setInterrupt([&] {
        stopped = stopped || (cancel && cancel->load()) || (budgetMs > 0 && Clock::now() >= deadline);
        return stopped;
    });
    std::string first;
    // Only the first value of the first row is kept: quick_check gives the single row "ok" when
    // the file passes, and otherwise rows naming problems.
    const bool ran = db.exec("PRAGMA quick_check;", [&](int n, const char* const*, const char* const* v) {
        if (first.empty() && n > 0 && v[0]) first = v[0];
    });
    // Read right after exec, before any other call on db can replace it.
    const int code = db.lastErrorCode();
    if (ran && first == "ok") return done(DbHealth::Ok, "");
    if (ran) return done(DbHealth::Damaged, first);
    if (stopped || code == SQLITE_INTERRUPT) return done(DbHealth::Unfinished, "stopped");
    // A transaction cut short by a crash: only a connection that may write
    // can put it right, which the program's own open does.
    if (code == SQLITE_READONLY_ROLLBACK) return done(DbHealth::Unfinished, "a transaction cut short waits to be rolled back");
    if (isDamageCode(code)) {
        // A file that never was a database (notes given by mistake) is not
        // damaged: the open says so and leaves it alone.
        char magic[16] = {};
        // A file shorter than 16 bytes, or one that cannot be opened, counts as no database and is
        // reported Unreadable.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const bool database = f && std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
                              std::memcmp(magic, "SQLite format 3", 16) == 0;
        if (f) std::fclose(f);
        return done(database ? DbHealth::Damaged : DbHealth::Unreadable, sqlite3_errstr(code));
    }
    return done(DbHealth::Unreadable, sqlite3_errstr(code));
}

DbSummary summarizeDatabaseFile(const std::string& path) {
    DbSummary s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    DbDeals db;
    if (!db.openAsIs(path)) return s;
    bool ok = true;
    db.exec("SELECT (SELECT count(*) FROM items2) AS n, (SELECT total(iaansw) FROM items2) AS a, "
            "(SELECT count(*) FROM sounds) AS m;",
            [&](int n, const char* const*, const char* const* v) {
                if (n < 3 || !v[0] || !v[1] || !v[2]) return void(ok = false);
                s.sentences = std::atoll(v[0]);
                s.answers = std::atoll(v[1]);
                s.modules = std::atoll(v[2]);
            });
    s.readable = ok && db.lastErrorCode() == 0;
    return s;
}
