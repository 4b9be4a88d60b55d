/*
 * Wraps one SQLite connection to the study database. Opening it runs checks in a fixed order,
 * refusing a foreign, damaged or unwritable file before anything is written, and then creates any
 * missing tables and indexes in one transaction. Every statement goes through exec, which prepares
 * each statement of a text, keeps one-statement texts with parameters prepared, binds args in
 * order, and hands rows to a visitor or collects them as maps. Failures pass through failed, which
 * records and counts them and then shows an error box, stays quiet, or hands damage to a hook.
 * Transaction guards set m_guarded, which exec reads to stop a unit of work once SQLite has rolled
 * back by itself.
 */
#include "db/dbdeals.h"

#include <sqlite3.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "text/codepage.h"
#include "text/log.h"
#include "text/message.h"
#include "text/translate.h"
#include "text/numbers.h"

namespace {

// One table of the schema: the first statement is its CREATE TABLE, which tableColumns parses, and
// the rest are its indexes, which missingSchema reads from index 1 on.
struct TableDef {
    const char* name;
    std::vector<const char*> statements;  // CREATE TABLE, then its indices
};

// The schema text is part of the stored format: it is sent exactly as written.
const TableDef kTables[] = {
    {"answcn",
     {"CREATE TABLE answcn (ididnt integer primary key autoincrement, glrang text, isentn integer, dtdate datetime, glansn text);",
      "CREATE INDEX dtdata ON answcn (dtdate);"}},
    {"items2",
     {"CREATE TABLE items2 (ididnt integer primary key autoincrement, isound integer, isndbg integer, isndfn integer, isigns integer, irange integer, irng_2 integer, iaansw integer, igansw integer, dtansw datetime, dtansn datetime, iplace integer, isntbf integer, isntaf integer, strbef text, stract text, straft text, strtrn text, strind text, ipicnm integer, ipic_1 integer, ipic_2 integer, ipic_3 integer, ipic_4 integer, ipic_5 integer, rgansw real, iv_ord integer, rv_rtn real, igrcrd integer, dtedit datetime);",
      "CREATE INDEX igansw ON items2 (igansw);",
      "CREATE INDEX iplace ON items2 (iplace, ididnt);",
      "CREATE INDEX iranges ON items2 (irng_2, igansw);"}},
    {"sounds",
     {"CREATE TABLE sounds (ididnt integer primary key autoincrement, isigns integer, icodes integer, sfname text);"}},
    {"wrdstt",
     {"CREATE TABLE wrdstt (ididnt integer primary key autoincrement, icount integer, ianswr interger, istate integer, twordd text);",
      "CREATE INDEX ianswr ON wrdstt (ianswr, twordd);",
      "CREATE INDEX icount ON wrdstt (icount, twordd);",
      "CREATE INDEX twordd ON wrdstt (twordd);"}},
};

// Only these four columns are converted from cp1251 to UTF-8 when exec collects rows as maps;
// every other column, and every value a row visitor gets, comes back as stored.
bool isStoredTextColumn(const char* name) {
    return std::strcmp(name, "strbef") == 0 || std::strcmp(name, "stract") == 0 || std::strcmp(name, "straft") == 0 ||
           std::strcmp(name, "strtrn") == 0;
}

// Binds args from index next to each parameter of st and advances next, so that the statements of
// one text use up args in order. For example, with "INSERT ... VALUES(?,?); UPDATE ... WHERE x=?;"
// and three args, the first statement takes args 0 and 1 and the second takes arg 2. Running out
// of args gives SQLITE_RANGE; args left over are not checked here.
int bindArgs(sqlite3_stmt* st, const DbArgs& args, size_t& next) {
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        if (next >= args.size()) return SQLITE_RANGE;
        const DbValue& v = args[next++];
        int rc = SQLITE_OK;
        // The variant's alternatives are tried as NULL, int64 and double; whatever is left must be
        // the string.
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(st, i);
        else if (auto p = std::get_if<long long>(&v)) rc = sqlite3_bind_int64(st, i, *p);
        else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(st, i, *d);
        else {
            const std::string& s = std::get<std::string>(v);
            // The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite take its own
            // copy, so the binding does not depend on args staying alive.
            rc = sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// SQLite's text for the last error; a write refused for want of room (a full
// disk, a quota or a file size limit: SQLite says "disk I/O error" for the
// latter two) is said plainly.
std::string errorText(sqlite3* db) {
    // errno is saved before any further call can overwrite it.
    const int lastErrno = errno;  // SQLite keeps the system's code of some failures only
    const std::string text = sqlite3_errmsg(db);
    // Masking with 0xFF reduces an extended code to its primary one: SQLITE_IOERR_WRITE (778)
    // becomes SQLITE_IOERR (10).
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    auto noRoom = [](int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; };
    if (code == SQLITE_FULL || (code == SQLITE_IOERR && (noRoom(sqlite3_system_errno(db)) || noRoom(lastErrno))))
        return "The disk is full: the study database could not be written (" + text + "). Free some space and try again.";
    return text;
}

// Static initialisation runs on the process's first thread, the GUI thread.
const std::thread::id kGuiThread = std::this_thread::get_id();

// Routes a failure that is not quiet: an error box on the GUI thread, or a log line from other
// threads only when bDebug is set; otherwise nothing is shown.
void reportError(const char* message) {
    // The box is for the learner at the window; a worker thread stays silent.
    if (std::this_thread::get_id() == kGuiThread) {
        showMessage(message, trs("sqlite exec error:"), MsgKind::Error);
    } else if (bDebug) {
        std::string line = std::string("sqlite exec error: ") + message + "\n";
        addToLogAlways(line.c_str());
    }
}

}  // namespace

// Maps SQL text to its prepared statement, up to kMax (48) entries. Once the map is full, new
// texts are prepared and finalized on each run. While inUse is set, a nested exec of the same text
// prepares a fresh statement instead of stepping this one in the middle of a run.
struct DbDeals::StatementCache {
    static constexpr size_t kMax = 48;
    struct Entry {
        sqlite3_stmt* st = nullptr;
        bool inUse = false;  // a row visitor may run the same text again
    };
    std::unordered_map<std::string, Entry> entries;
};

DbDeals::DbDeals() = default;
// Closing also finalizes every cached statement.
DbDeals::~DbDeals() { closeDB(); }

// Finalizes every cached statement but keeps the cache object. Done before sqlite3_close_v2, which
// otherwise leaves the connection open as long as any statement remains unfinalized.
void DbDeals::dropStatements() {
    if (!m_statements) return;
    for (auto& [sql, e] : m_statements->entries) sqlite3_finalize(e.st);
    m_statements->entries.clear();
}

namespace {

// Columns the start-up's upgrade adds to items2 of an older file
// (dbMaintenance): their absence is no damage.
const char* const kUpgradeColumns[] = {"rgansw", "iv_ord", "rv_rtn", "igrcrd", "dtedit"};

// The column names of a CREATE TABLE statement of kTables.
std::vector<std::string> tableColumns(const char* create) {
    // Takes the first word of each comma-separated part between the first '(' and the last ')'.
    // "CREATE TABLE sounds (ididnt integer ..., isigns integer, icodes integer, sfname text)"
    // gives ididnt, isigns, icodes, sfname. This works because no column definition in kTables
    // contains a comma.
    std::vector<std::string> cols;
    const std::string s(create);
    size_t at = s.find('(') + 1;
    const size_t end = s.rfind(')');
    while (at < end) {
        while (at < end && s[at] == ' ') ++at;
        const size_t word = s.find_first_of(" ,)", at);
        cols.push_back(s.substr(at, word - at));
        const size_t comma = s.find(',', at);
        // The last column has no comma before the closing ')'; the loop stops there.
        if (comma == std::string::npos || comma > end) break;
        at = comma + 1;
    }
    return cols;
}

// The first column of every row of a statement with one text parameter (or
// none), without any message: openDB's checks speak for themselves.
bool quietColumn(sqlite3* db, const char* sql, const char* arg, std::vector<std::string>& out) {
    // Runs directly on the connection rather than through exec, so a failure is not counted,
    // reaches no box and no damage hook, and leaves m_lastError alone. The result is false when
    // preparing fails or stepping ends with anything but SQLITE_DONE.
    out.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    // arg is bound to the first parameter only; null means the statement has none.
    if (arg) sqlite3_bind_text(st, 1, arg, -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* v = sqlite3_column_text(st, 0);
        // A NULL value becomes an empty string.
        out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Sorts an open failure by its primary code, so an extended code such as SQLITE_BUSY_RECOVERY
// counts as Locked. Any code not listed becomes CannotOpen.
DbDeals::OpenFailure failureOf(int code) {
    using F = DbDeals::OpenFailure;
    switch (code & 0xFF) {
        case SQLITE_NOTADB: return F::NotADatabase;
        case SQLITE_CORRUPT: return F::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return F::Locked;
        case SQLITE_READONLY: return F::ReadOnly;
        default: return F::CannotOpen;
    }
}

// Joins at most `most` names with ", " and adds ", ..." when more were left out: eight names with
// most 6 give the first six and then ", ...".
std::string joinedNames(const std::vector<std::string>& names, size_t most) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > most) out += ", ...";
    return out;
}

}  // namespace

// The order is: open, busy timeout, a probe read of sqlite_master, the foreign/damaged check, the
// write check, then the schema. Every refusal goes through refuseOpen, which closes the
// connection. A connection that is already open is kept without any check, even if path names
// another file.
bool DbDeals::openDB(const std::string& path) {
    if (m_db) return true;
    m_openError.clear();
    m_openFailure = OpenFailure::None;
    // SQLite's own account of the failure: its message, and the system's
    // reason where it kept one.
    auto sqliteFailure = [this](int code) {
        // m_db is null only when SQLite could not allocate the handle at all.
        std::string text = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        const int sys = m_db ? sqlite3_system_errno(m_db) : 0;
        // The system's reason is appended only to CannotOpen, for example "unable to open database
        // file (No such file or directory)".
        if (sys != 0 && failureOf(code) == OpenFailure::CannotOpen) text += std::string(" (") + std::strerror(sys) + ")";
        return refuseOpen(failureOf(code), text);
    };
    // FULLMUTEX opens the connection in serialized mode, so it can be used from more than one
    // thread.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // sqlite3_open_v2 returns a handle even when it fails, and that handle's extended code is
    // preferred; rc is used when the extended code is 0.
    if (const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr); rc != SQLITE_OK)
        return sqliteFailure(sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc);
    // A locked file is waited for up to 1000 ms before SQLITE_BUSY, which failureOf reports as
    // Locked.
    sqlite3_busy_timeout(m_db, 1000);
    // A file that is not a database would otherwise answer every statement
    // with an error box; refuse it once, clearly, and leave the file alone.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteFailure(sqlite3_extended_errcode(m_db));
    if (!refuseForeignOrDamaged() || !refuseUnwritable(path)) return false;
    // Said by the caller's message, once, not statement by statement.
    bool made;
    {
        // Schema statements run through exec; quiet keeps them from each showing a box, and the
        // one failure is turned into openFailure below.
        QuietScope quiet(*this);
        made = createMissingSchema();
    }
    // m_lastError is the code failed() recorded for the schema statement that broke.
    if (!made) return refuseOpen(failureOf(m_lastError), m_lastErrorText);
    return true;
}

// detail is taken by value, so a message read from the connection is copied before sqlite3_close
// frees it. The function always returns false, so callers can write `return refuseOpen(...)`.
bool DbDeals::refuseOpen(OpenFailure why, std::string detail) {
    m_openFailure = why;
    m_openError = std::move(detail);
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
}

// An empty file, with no tables yet, passes. A file with items2 passes even beside other tables. A
// file with tables other than this schema's and no items2 is refused: tables {answcn, notes} give
// OtherProgram with "notes". Each table of this schema that is present must then have the columns
// of its CREATE TABLE, except the upgrade columns of items2.
bool DbDeals::refuseForeignOrDamaged() {
    std::vector<std::string> tables;
    if (!quietColumn(m_db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;", nullptr, tables))
        return refuseOpen(failureOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db));
    const auto has = [&tables](const std::string& name) {
        return std::find(tables.begin(), tables.end(), name) != tables.end();
    };
    std::vector<std::string> foreign;
    for (const std::string& t : tables) {
        const bool ours = std::any_of(std::begin(kTables), std::end(kTables), [&t](const TableDef& d) { return t == d.name; });
        // rfind with position 0 is a starts-with test: SQLite's internal tables are never counted
        // as foreign.
        if (!ours && t.rfind("sqlite_", 0) != 0) foreign.push_back(t);
    }
    // Lexorin's tables would be added to whatever the file is; without
    // items2 among other tables it is not a study database.
    if (!has("items2") && !foreign.empty()) return refuseOpen(OpenFailure::OtherProgram, joinedNames(foreign, 6));
    std::vector<std::string> missing;
    for (const TableDef& t : kTables) {
        if (!has(t.name)) continue;
        std::vector<std::string> have;
        if (!quietColumn(m_db, "SELECT name FROM pragma_table_info(?);", t.name, have))
            return refuseOpen(failureOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db));
        for (const std::string& c : tableColumns(t.statements.front())) {
            const bool upgrade = std::string(t.name) == "items2" &&
                                 std::find(std::begin(kUpgradeColumns), std::end(kUpgradeColumns), c) != std::end(kUpgradeColumns);
            // A missing column is named as table.column, for example "sounds.sfname".
            if (!upgrade && std::find(have.begin(), have.end(), c) == have.end()) missing.push_back(t.name + ("." + c));
        }
    }
    if (!missing.empty()) return refuseOpen(OpenFailure::MissingColumns, joinedNames(missing, 6));
    return true;
}

// Refuses a file that was opened read-only, or whose write would fail, so the learner is told now
// instead of at the first answer.
bool DbDeals::refuseUnwritable(const std::string& path) {
    // SQLite opens a write-protected file for reading without a word.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        // access() tells a file without write permission (with errno's text) apart from one SQLite
        // opened read-only for some other reason.
        const std::string why = access(path.c_str(), W_OK) != 0 ? std::strerror(errno) : "opened for reading only";
        return refuseOpen(OpenFailure::ReadOnly, "the file cannot be written (" + why + ")");
    }
    // A write that is rolled back: it needs the journal beside the file, so
    // a folder that cannot be written shows here, not at the first answer.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return refuseOpen(failureOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db));
    // A scratch table forces a real write and journal inside the transaction; the ROLLBACK below
    // removes it, so the file is left unchanged.
    const int rc = sqlite3_exec(m_db, "CREATE TABLE lx_write_check (x);", nullptr, nullptr, nullptr);
    // Code and errno are read before ROLLBACK, which would replace them.
    const int code = sqlite3_extended_errcode(m_db), sys = sqlite3_system_errno(m_db);
    std::string text = rc == SQLITE_OK ? std::string() : errorText(m_db);
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    // Three outcomes point at the folder rather than the file: SQLite's read-only-directory code,
    // a read-only failure while the folder is not writable, or a failed journal open with a
    // permission or read-only-filesystem errno. With no system code, the permission-denied text is
    // used.
    if (code == SQLITE_READONLY_DIRECTORY || (rc == SQLITE_READONLY && access(folder.c_str(), W_OK) != 0) ||
        (rc == SQLITE_CANTOPEN && (sys == EACCES || sys == EROFS)))
        text = "its folder " + folder + " cannot be written (" + std::strerror(sys ? sys : EACCES) +
               "), and Lexorin writes a journal file there while it saves";
    // Only a busy result is Locked; every other failed write test is ReadOnly.
    return refuseOpen((rc & 0xFF) == SQLITE_BUSY ? OpenFailure::Locked : OpenFailure::ReadOnly, text);
}

namespace {
// "CREATE TABLE answcn ..." / "CREATE INDEX dtdata ON ..." -> "table"/"index", "answcn"/"dtdata".
std::pair<std::string, std::string> schemaObject(const char* sql) {
    // The second word, lowercased, is the kind and the third word, cut at a space or '(', is the
    // name. "CREATE TABLE sounds (..." gives {"table", "sounds"}.
    std::string s(sql);
    const size_t kind = s.find(' ') + 1, name = s.find(' ', kind) + 1;
    std::string type = s.substr(kind, s.find(' ', kind) - kind);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {type, s.substr(name, s.find_first_of(" (", name) - name)};
}

// The columns an index statement names: "CREATE INDEX iplace ON items2 (iplace, ididnt);" -> iplace, ididnt.
std::vector<std::string> indexColumns(const char* sql) {
    // Removes spaces and splits at commas between the parentheses: "(irng_2, igansw)" gives irng_2
    // and igansw. Written for the plain column lists of kTables.
    std::string s(sql);
    const size_t open = s.find('('), close = s.find(')', open);
    std::vector<std::string> cols;
    std::string col;
    for (char c : s.substr(open + 1, close - open - 1)) {
        if (c == ',') {
            cols.push_back(col);
            col.clear();
        } else if (c != ' ') {
            col += c;
        }
    }
    cols.push_back(col);
    return cols;
}
}  // namespace

// Runs through getInt and exec, so its failures are counted and recorded like any statement.
// openDB runs it under QuietScope. A missing table brings its CREATE TABLE and all its indexes, in
// order. For a table that exists, only each missing index whose columns are all present is added.
std::vector<const char*> DbDeals::missingSchema() {
    auto exists = [this](const std::string& type, const std::string& name) {
        // getInt gives -1 when the query returns no row, so a failing lookup counts as "not
        // there".
        return getInt("SELECT count(*) FROM sqlite_master WHERE type=? AND name=?;", "count(*)", {type, name}) > 0;
    };
    std::vector<const char*> missing;
    for (const TableDef& t : kTables) {
        if (!exists("table", t.name)) {
            missing.insert(missing.end(), t.statements.begin(), t.statements.end());
            continue;
        }
        // A table of an old file may lack a column an index names (the
        // upgrade adds columns later): such an index waits, as it always did.
        DbRows info;
        exec("SELECT name FROM pragma_table_info(?);", &info, {std::string(t.name)});
        std::vector<std::string> have;
        for (DbRow& row : info) have.push_back(row["name"]);
        for (size_t i = 1; i < t.statements.size(); ++i) {
            if (exists("index", schemaObject(t.statements[i]).second)) continue;
            bool columns = true;
            for (const std::string& c : indexColumns(t.statements[i]))
                columns &= std::find(have.begin(), have.end(), c) != have.end();
            if (columns) missing.push_back(t.statements[i]);
        }
    }
    return missing;
}

// missingSchema runs once outside any transaction, so a complete file is never write-locked. It
// runs again under the lock, and only the second list is executed.
bool DbDeals::createMissingSchema() {
    // Most starts find everything; the file is then left unwritten.
    if (missingSchema().empty()) return true;
    // All of it in one transaction: a start killed while the file is being
    // made leaves no table without its indexes, and an index missing since an
    // older start was killed half-way is made now. Looked at again inside the
    // transaction: another process may have made them meanwhile.
    const unsigned long failuresBefore = m_failures;
    // Immediate takes the write lock before the second look, so no other writer can make the same
    // objects between the look and the CREATE.
    Transaction tx(*this, Transaction::Immediate);
    // BEGIN runs through exec, so a failure to begin shows up as a rise in the count. A guard that
    // joins an open transaction runs nothing and leaves the count unchanged.
    if (m_failures != failuresBefore) return false;  // it could not begin
    for (const char* sql : missingSchema())
        if (!exec(sql)) return false;
    // Any failure counted meanwhile makes this false without calling commit; the guard's
    // destructor then rolls back, as it does for the early return above.
    return m_failures == failuresBefore && tx.commit();
}

// No probe, no checks and no schema. Quiet is switched on and stays on after the call. Without
// writable the file is opened read-only, so a missing file fails instead of being created.
bool DbDeals::openAsIs(const std::string& path, bool writable) {
    if (m_db) return true;
    m_openError.clear();
    m_quiet = true;
    const int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // Kept so that the caller can read lastErrorCode() after the refusal.
        m_lastError = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 1000);
    return true;
}

// SQLite calls the handler about every 1000 virtual machine steps, and a true answer from stop
// interrupts the statement. The unary + turns the captureless lambda into a plain function pointer
// so both branches of ?: have the same type. On a closed connection stop is only stored, not
// installed.
void DbDeals::setInterrupt(std::function<bool()> stop) {
    m_interrupt = std::move(stop);
    if (!m_db) return;
    sqlite3_progress_handler(
        m_db, m_interrupt ? 1000 : 0,
        m_interrupt ? +[](void* self) { return static_cast<DbDeals*>(self)->m_interrupt() ? 1 : 0; } : nullptr, this);
}

// query_only makes SQLite refuse every statement that would change the file; quiet is also set for
// good.
void DbDeals::refuseWrites() {
    m_quiet = true;
    if (m_db) sqlite3_exec(m_db, "PRAGMA query_only=1;", nullptr, nullptr, nullptr);
}

// Removes the progress handler and the update hook, and clears their stored functions and the hook
// owner, so setUpdateHook after a new open reports no previous owner. Cached statements are
// finalized before close. Returns sqlite3_close_v2's result, or 0 when nothing was open.
int DbDeals::closeDB() {
    if (!m_db) return 0;
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    m_interrupt = nullptr;
    sqlite3_update_hook(m_db, nullptr, nullptr);
    m_hook = nullptr;
    m_hookOwner = nullptr;
    dropStatements();
    const int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    return rc;
}

// SQLite leaves autocommit mode exactly while a transaction is open.
bool DbDeals::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

// The C callback behind setUpdateHook: self is the DbDeals passed there. The operation code is not
// passed on.
void DbDeals::onUpdate(void* self, int, const char* dbName, const char* table, long long rowid) {
    auto* db = static_cast<DbDeals*>(self);
    if (db->m_hook) db->m_hook(dbName, table, rowid);
}

// On a closed connection nothing changes and the current owner is returned. A null hook clears the
// owner and removes the callback from SQLite.
const void* DbDeals::setUpdateHook(const void* owner, UpdateHook hook) {
    const void* previous = m_hookOwner;
    if (!m_db) return previous;
    m_hook = std::move(hook);
    m_hookOwner = m_hook ? owner : nullptr;
    sqlite3_update_hook(m_db, m_hook ? &DbDeals::onUpdate : nullptr, m_hook ? this : nullptr);
    return previous;
}

long long DbDeals::totalChanges() const { return m_db ? sqlite3_total_changes64(m_db) : 0; }

int DbDeals::dataVersion() { return getInt("PRAGMA data_version;", "data_version"); }

// On a closed connection, or inside a transaction that is already open, the guard does nothing:
// m_began stays false and m_guarded is left to the outer owner.
DbDeals::Transaction::Transaction(DbDeals& db, Kind kind) : m_db(db) {
    if (!db.isOpen() || db.inTransaction()) return;
    // Deferred takes its locks at the first read or write; Immediate takes the write lock at once;
    // Exclusive also keeps other connections from reading.
    const char* begin = kind == Exclusive   ? "BEGIN EXCLUSIVE TRANSACTION;"
                        : kind == Immediate ? "BEGIN IMMEDIATE TRANSACTION;"
                                            : "BEGIN TRANSACTION;";
    m_began = db.exec(begin);
    // m_guarded follows BEGIN's success, so exec's auto-rollback check applies only to
    // transactions a guard really began.
    db.m_guarded = m_began;
}

// After commit, or after an earlier rollback, m_began is false and this does nothing.
DbDeals::Transaction::~Transaction() { rollback(); }

bool DbDeals::Transaction::commit() {
    if (!m_began) return true;
    // Rolled back by SQLite after an error (reported then): nothing to end.
    if (!m_db.inTransaction()) {
        m_began = m_db.m_guarded = false;
        return false;
    }
    // END TRANSACTION is COMMIT. If it fails, the transaction is rolled back instead of being left
    // open.
    const bool ok = m_db.exec("END TRANSACTION;");
    if (!ok) rollback();
    m_began = m_db.m_guarded = false;
    return ok;
}

void DbDeals::Transaction::rollback() {
    // Clears the flag even when SQLite has already ended the transaction, so later statements run
    // in autocommit again.
    if (m_began) m_db.m_guarded = false;
    if (m_began && m_db.inTransaction()) m_db.exec("ROLLBACK TRANSACTION;");
    m_began = false;
}

// With rows, each row becomes a map from column name to text. A NULL value becomes the literal
// text "null", which getInt's atoi turns into 0. Without rows, an empty visitor is passed and the
// rows are stepped through but not kept.
bool DbDeals::exec(const char* sql, DbRows* rows, const DbArgs& args) {
    if (rows) rows->clear();
    if (!rows) return exec(sql, RowVisitor(), args);
    return exec(
        sql,
        [rows](int n, const char* const* names, const char* const* values) {
            DbRow row;
            for (int i = 0; i < n; ++i) {
                if (!values[i]) row[names[i]] = "null";
                else if (isStoredTextColumn(names[i])) row[names[i]] = cp1251toUtf8(values[i], false);
                else row[names[i]] = values[i];
            }
            rows->push_back(std::move(row));
        },
        args);
}

// Every failure is recorded and counted. Damage (corrupt, or not a database) goes to m_onDamage if
// one is set: only the first time calls it, after writes are refused, and later damage failures
// return silently. Without a hook, damage is shown like any other error unless quiet.
void DbDeals::failed(int code, const std::string& text) {
    m_lastError = code;
    m_lastErrorText = text;
    ++m_failures;
    const int primary = code & 0xFF;
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && m_onDamage) {
        if (m_damageFound) return;
        m_damageFound = true;
        refuseWrites();
        m_onDamage(text);
        return;
    }
    if (!m_quiet) reportError(text.c_str());
}

bool DbDeals::exec(const char* sql, const RowVisitor& visit, const DbArgs& args) {
    // A closed connection counts as a failure with SQLITE_MISUSE.
    if (!m_db) {
        failed(SQLITE_MISUSE, "no database is open");
        return false;
    }
    // Cleared on each call, so lastErrorCode() is 0 after a success, while lastErrorText() keeps
    // the older message.
    m_lastError = 0;
    // Once SQLite has rolled back a guarded transaction by itself, every statement is refused
    // until the guard ends. Otherwise the rest of the unit would commit piece by piece in
    // autocommit. failed() is skipped, so there is no box and the first error's text stays.
    if (m_guarded && sqlite3_get_autocommit(m_db)) {  // see m_guarded
        // Counted, but the failure that made SQLite roll back keeps its text.
        m_lastError = SQLITE_ABORT_ROLLBACK;
        ++m_failures;
        return false;
    }
    if (!m_statements) m_statements = std::make_unique<StatementCache>();
    const char* tail = sql;
    size_t nextArg = 0;
    std::vector<const char*> names, values;
    // tail walks through the statements of the text; prepare moves it past each one.
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
        // A text with bound values that is one statement is kept prepared.
        StatementCache::Entry* cached = nullptr;
        // The cache is looked up only for a whole text with args, keyed by its content. A cached
        // entry is always a single statement, so tail becomes null to end the loop after this run.
        if (!args.empty() && tail == sql) {
            auto it = m_statements->entries.find(sql);
            if (it != m_statements->entries.end() && !it->second.inUse) {
                cached = &it->second;
                st = cached->st;
                tail = nullptr;
            }
        }
        if (!st) {
            const char* start = tail;
            // -1 reads up to the terminating NUL; tail is set just past the statement that was
            // prepared.
            int rc = sqlite3_prepare_v2(m_db, tail, -1, &st, &tail);
            if (rc != SQLITE_OK) {
                failed(sqlite3_extended_errcode(m_db), errorText(m_db));
                return false;
            }
            // SQLite gives no statement for a stretch of only whitespace or comments; the loop
            // goes on from the new tail.
            if (!st) continue;  // whitespace or a comment
            const char* rest = tail;
            while (rest && std::isspace(static_cast<unsigned char>(*rest))) ++rest;
            // A statement is kept only if it is the whole text apart from trailing whitespace, has
            // parameters, fits under kMax and is not cached yet. A nested run that found the entry
            // in use prepares a fresh copy and finalizes it afterwards.
            if (start == sql && (!rest || !*rest) && sqlite3_bind_parameter_count(st) > 0 &&
                m_statements->entries.size() < StatementCache::kMax && !m_statements->entries.count(sql)) {
                cached = &m_statements->entries[sql];
                cached->st = st;
            }
        }
        if (cached) cached->inUse = true;
        // Ends this run of the statement: a kept one is reset (no read lock
        // stays behind), any other finalized.
        auto done = [&] {
            if (cached) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                cached->inUse = false;
            } else {
                sqlite3_finalize(st);
            }
        };
        // nextArg is shared by every statement of the text; see bindArgs.
        int rc = bindArgs(st, args, nextArg);
        if (rc != SQLITE_OK) {
            // SQLITE_RANGE here means args ran out, which is not an error of the connection, so
            // the text is given directly.
            if (rc == SQLITE_RANGE) failed(SQLITE_RANGE, "bind or column index out of range");
            else failed(sqlite3_extended_errcode(m_db), errorText(m_db));
            done();
            return false;
        }
        bool first = true;
        int n = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Without a visitor the rows are still stepped, so the statement runs to completion.
            if (!visit) continue;
            if (first) {
                // Names only after the first step: a statement may be prepared
                // again there (a bound LIKE pattern), which frees the old names.
                first = false;
                n = sqlite3_column_count(st);
                names.resize(static_cast<size_t>(n));
                values.resize(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) names[static_cast<size_t>(i)] = sqlite3_column_name(st, i);
            }
            for (int i = 0; i < n; ++i)
                values[static_cast<size_t>(i)] = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            visit(n, names.data(), values.data());
        }
        if (rc != SQLITE_DONE) {
            // Code and message are read before done() resets or finalizes the statement. done()
            // runs before failed(), so the statement is released before the error box or the
            // damage hook runs.
            std::string msg = errorText(m_db);
            const int code = sqlite3_extended_errcode(m_db);
            done();
            failed(code, msg);
            return false;
        }
        done();
    }
    // True when every statement ran. Statements of a multi-statement text that ran before a
    // failure stay done, unless a transaction around them is rolled back.
    return true;
}

// Uses the first row even when exec failed after collecting it. No row gives -1; a missing column
// gives 0, and so does "null" through atoi: "SELECT count(*) ..." answering "3" gives 3.
int DbDeals::getInt(const char* sql, const char* column, const DbArgs& args) {
    DbRows rows;
    exec(sql, &rows, args);
    if (rows.empty()) return -1;
    auto it = rows.front().find(column);
    return it == rows.front().end() ? 0 : std::atoi(it->second.c_str());
}

// No row, or no such column, gives 0.0, the same as a stored zero.
float DbDeals::getFloat(const char* sql, const char* column, const DbArgs& args) {
    DbRows rows;
    exec(sql, &rows, args);
    if (rows.empty()) return 0.0f;
    auto it = rows.front().find(column);
    return it == rows.front().end() ? 0.0f : static_cast<float>(cToDouble(it->second.c_str()));
}

// The rowid of this connection's most recent successful INSERT; 0 when closed.
long long DbDeals::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

// Builds the learner's message from openFailure() and lastOpenError(). The path is made absolute
// if that succeeds and is used as given if it fails; all text goes through wx translation, and the
// result is UTF-8.
std::string openFailureMessage(const DbDeals& db, const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const wxString file = wxString::FromUTF8((ec ? std::filesystem::path(path) : full).string());
    const wxString folder = wxString::FromUTF8((ec ? std::filesystem::path(path) : full).parent_path().string());
    const wxString detail = wxString::FromUTF8(db.lastOpenError());
    const wxString other = _("Or start Lexorin with -bname <file> to use another study database.");
    const wxString another = _("Start Lexorin with -bname <file> to use another study database.");
    const wxString untouched = _("Lexorin left the file as it is.");
    using F = DbDeals::OpenFailure;
    wxString text;
    // NotADatabase and OtherProgram suggest starting with another file; the others add it as an
    // alternative ("Or ..."). Damaged and MissingColumns differ only in their first sentence, and
    // None shares CannotOpen's text, which names the folder.
    switch (db.openFailure()) {
        case F::ReadOnly:
            text = wxString::Format(_("Lexorin can read its study database\n%s\nbut cannot write it: %s.\n\n"
                                      "Your answers could not be saved, so Lexorin does not start with it. Make the "
                                      "file and its folder writable for you (for example: chmod u+w \"%s\"), then "
                                      "start Lexorin again."),
                                    file, detail, file) +
                   "\n" + other;
            break;
        case F::Locked:
            text = wxString::Format(_("The study database\n%s\nis in use by another program (%s).\n\nClose that "
                                      "program and start Lexorin again."),
                                    file, detail) +
                   "\n" + other;
            break;
        case F::NotADatabase:
            text = wxString::Format(_("The file\n%s\nis not a study database: it is no SQLite database at all (%s)."),
                                    file, detail) +
                   "\n" + untouched + "\n\n" + another;
            break;
        case F::OtherProgram:
            text = wxString::Format(_("The file\n%s\nis a SQLite database of another program (its tables: %s), "
                                      "not a Lexorin study database."),
                                    file, detail) +
                   "\n" + untouched + "\n\n" + another;
            break;
        case F::Damaged:
        case F::MissingColumns:
            text = wxString::Format(db.openFailure() == F::Damaged
                                        ? _("The study database\n%s\nis damaged (%s).")
                                        : _("The study database\n%s\nis damaged: its tables lack columns Lexorin "
                                            "needs (%s)."),
                                    file, detail) +
                   "\n" + untouched + "\n\n" + _("Put back a copy of it if you have one.") + "\n" + other;
            break;
        case F::CannotOpen:
        case F::None:
            text = wxString::Format(_("Lexorin cannot open its study database\n%s\n%s\n\nThe file was left as it "
                                      "is. Check that the folder %s can be written."),
                                    file, detail, folder) +
                   "\n" + other;
            break;
    }
    return text.utf8_string();
}
