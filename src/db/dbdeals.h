#pragma once
// The study database: schema, statements, housekeeping and module import.
// One DbDeals is one SQLite connection: the application owns the GUI thread's
// and hands it by reference; nothing else of SQLite leaves this room.
// Generic rows come back as maps from column name to text ("null" for NULL);
// a sentence row is read into SentenceRow (db/sentencerow.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

using DbRow = std::map<std::string, std::string>;
using DbRows = std::vector<DbRow>;
// A value bound to a "?" of a statement: NULL, integer, real or text.
using DbValue = std::variant<std::nullptr_t, long long, double, std::string>;
using DbArgs = std::vector<DbValue>;

// One point of the score history (table answcn).
struct ELAnswPnt {
    double dRating = 0;
    int32_t iSentN = 0;  // sentences in the study database at that answer
    double dDay = 0;
    double dAnsPerDay = 0;
};

// Results of AddItems.
enum AddItemsResult {
    kAddOk = 0,
    kAddDuplicate = 1,       // "This item had already been added!"
    kAddMissingFiles = 2,    // no B.mp3 or no B.pos
    kAddNoSentences = 3,     // "There is no data in these files!"
    kAddTextUnreadable = 4,  // B.txt cannot be opened
    kAddPosUnreadable = 5,   // B.pos cannot be opened
    kAddDbError = 8,         // the database refused the module (error box shown); nothing was added
};

struct SentenceRow;

class DbDeals {
public:
    DbDeals();
    ~DbDeals();
    DbDeals(const DbDeals&) = delete;
    DbDeals& operator=(const DbDeals&) = delete;

    // Why openDB refused a file; the file is left as it was in every case.
    enum class OpenFailure {
        None,
        CannotOpen,      // it cannot be opened or made (no such folder, no permission)
        NotADatabase,    // not a SQLite file
        Damaged,         // SQLite finds the file or its schema damaged
        Locked,          // another program holds it
        ReadOnly,        // it can be read, not written (file, folder or disk write-protected)
        OtherProgram,    // a SQLite file of another program: tables, none of them items2
        MissingColumns,  // Lexorin's tables without columns it needs (a damaged schema)
    };

    // Opens (creating when missing) and creates missing tables. False when the
    // file cannot be opened, is not a study database or cannot be written:
    // openFailure() says which, lastOpenError() the details (SQLite's or the
    // system's message, the tables or columns concerned).
    bool openDB(const std::string& path);
    int closeDB();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& lastOpenError() const { return m_openError; }
    // Opens the file as it is: no table is made, and without writable nothing
    // is ever written (a damaged or foreign file is looked at as it is; a
    // missing one is not made). With writable a missing file is made empty.
    // Failing statements are not shown to the learner (see setQuiet).
    bool openAsIs(const std::string& path, bool writable = false);
    // Failing statements are not shown to the learner: the caller looks at
    // the result and lastErrorCode() itself.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // SQLite's extended result code of the last failure of exec (0 when the
    // last statement run succeeded).
    int lastErrorCode() const { return m_lastError; }
    // SQLite's message for the latest failure of exec (kept after later
    // successes, so that work can say what went wrong once it is over).
    const std::string& lastErrorText() const { return m_lastErrorText; }
    // Statements that failed since the connection was made. Work that must
    // go in whole compares it before its commit with the count it started at:
    // a statement can fail inside a transaction that still commits.
    unsigned long failureCount() const { return m_failures; }
    // Quiet (see setQuiet) for its lifetime, then as before: for work that
    // says itself, once, what went wrong.
    class QuietScope {
    public:
        explicit QuietScope(DbDeals& db) : m_db(db), m_was(db.m_quiet) { db.m_quiet = true; }
        ~QuietScope() { m_db.m_quiet = m_was; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

    private:
        DbDeals& m_db;
        bool m_was;
    };
    // stop is asked now and then while a statement runs; true ends it (the
    // statement fails with SQLITE_INTERRUPT). Null removes it.
    void setInterrupt(std::function<bool()> stop);
    // From now on nothing is written through this connection and nothing is
    // shown of failing statements: the file was found damaged while open.
    void refuseWrites();
    // Called once when a statement finds the file damaged (SQLite says it is
    // corrupt, or no database): the connection has refused writes from that
    // moment on, and that statement's error is not shown. Null: the error box.
    void setOnDamage(std::function<void(const std::string& detail)> onDamage) { m_onDamage = std::move(onDamage); }
    bool damageFound() const { return m_damageFound; }
    // The connection itself, for the SQLite facilities beside statements that
    // live in this room (the online backup of db/backup.cpp); null when closed.
    sqlite3* connection() const { return m_db; }
    OpenFailure openFailure() const { return m_openFailure; }

    // Runs every statement of sql; the "?" parameters of the statements take
    // the values of args in order. Rows (if given) are emptied first, then
    // filled. A failure shows the SQLite error box on the GUI thread and
    // returns false with whatever rows were collected.
    bool exec(const char* sql, DbRows* rows = nullptr, const DbArgs& args = {});
    bool exec(const std::string& sql, DbRows* rows = nullptr, const DbArgs& args = {}) {
        return exec(sql.c_str(), rows, args);
    }
    // The same, handing each row to visit (column count, names, texts with
    // nullptr for NULL) instead of collecting maps; for long results.
    using RowVisitor = std::function<void(int n, const char* const* names, const char* const* values)>;
    bool exec(const char* sql, const RowVisitor& visit, const DbArgs& args = {});
    // First row's column as int: -1 when there is no row, 0 for null/missing.
    int getInt(const char* sql, const char* column, const DbArgs& args = {});
    // First row's column as float: 0.0 when there is no row.
    float getFloat(const char* sql, const char* column, const DbArgs& args = {});
    void getAnswers(std::vector<ELAnswPnt>* points);
    long long lastInsertRowId() const;

    // The items2 row of sentence id; false (row untouched) when it is not there.
    bool readSentence(long long id, SentenceRow& row);
    // Each row of a query on items2 as a SentenceRow (columns the query does
    // not name keep their defaults).
    bool forEachSentence(const char* sql, const std::function<void(const SentenceRow&)>& visit,
                         const DbArgs& args = {});

    // A transaction for the scope of the guard: begun at construction, rolled
    // back at the end of the scope unless commit() was called. Inside a
    // transaction already open on the connection the guard joins it: it
    // neither begins nor ends anything, and the owner of the outer one commits.
    class Transaction {
    public:
        enum Kind { Deferred, Immediate, Exclusive };
        Transaction(DbDeals& db, Kind kind);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // This guard began a transaction (false when it joined one or BEGIN failed).
        bool began() const { return m_began; }
        // "END TRANSACTION;"; false (and rolled back) when the commit fails.
        // A guard that began nothing answers true.
        bool commit();
        // "ROLLBACK TRANSACTION;" now, when this guard began one still open.
        void rollback();

    private:
        DbDeals& m_db;
        bool m_began = false;
    };
    // A transaction is open on the connection.
    bool inTransaction() const;

    // SQLite's update hook on this connection: called (on the thread running
    // the statement) with the table and rowid of every row a statement of
    // this connection inserts, updates or deletes. owner marks who installed
    // it; returns the previous owner (null when there was none, also after
    // the connection was opened anew). A null hook removes it.
    using UpdateHook = std::function<void(const char* dbName, const char* table, long long rowid)>;
    const void* setUpdateHook(const void* owner, UpdateHook hook);
    const void* updateHookOwner() const { return m_hookOwner; }
    // Rows changed by this connection since it was opened.
    long long totalChanges() const;
    // Changes as "PRAGMA data_version" tells them: differs from the last
    // answer when another connection committed in between.
    int dataVersion();

    // Housekeeping at start.
    void clearAnswers();
    void checkSoundFiles();
    // Adds the columns older versions lacked; false (each missing column
    // either added with its values or not at all) when the file refused it.
    bool dbMaintenance(int maxTimesPuzzle);

    // Module import from B.txt (+ B.mp3, B.pos, optional B.txr, B.ims);
    // maxTimesPuzzle is the setting the schema upgrade before it needs.
    int AddItems(const std::string& txtFile, int maxTimesPuzzle);

private:
    // The statements that make the tables and indexes missing from the file
    // (an index whose columns its table lacks is left out).
    std::vector<const char*> missingSchema();
    // Makes the tables and indexes that are missing, in one transaction:
    // all of them, or none (false).
    bool createMissingSchema();
    static void onUpdate(void* self, int op, const char* dbName, const char* table, long long rowid);
    struct StatementCache;
    void dropStatements();

    sqlite3* m_db = nullptr;
    // Statements with bound values, kept prepared for the next run of the
    // same text (an import inserts hundreds of rows with one statement).
    std::unique_ptr<StatementCache> m_statements;
    std::string m_openError;
    bool m_quiet = false;
    int m_lastError = 0;
    std::string m_lastErrorText;
    unsigned long m_failures = 0;
    std::function<void(const std::string&)> m_onDamage;
    bool m_damageFound = false;
    // Records a failure of exec: its code and message, counted, and shown
    // unless quiet; a file found damaged goes to the damage hook instead.
    void failed(int code, const std::string& text);
    std::function<bool()> m_interrupt;
    OpenFailure m_openFailure = OpenFailure::None;
    // openDB's checks before anything is written: the file is a study
    // database (or empty) and can be written.
    bool refuseForeignOrDamaged();
    bool refuseUnwritable(const std::string& path);
    // Closes the file and keeps why; false.
    bool refuseOpen(OpenFailure why, std::string detail);
    // A Transaction guard began the open transaction. SQLite rolls a
    // transaction back by itself after some errors (a full disk): the guard's
    // remaining statements must then not run, each committed on its own.
    bool m_guarded = false;
    UpdateHook m_hook;
    const void* m_hookOwner = nullptr;
};

// What the learner is told when openDB refused path: what is wrong, that the
// file was left alone, and what to do.
std::string openFailureMessage(const DbDeals& db, const std::string& path);

// The study database file unless -bname names another.
inline constexpr const char* kDefaultDbFile = "LX_01.db";
