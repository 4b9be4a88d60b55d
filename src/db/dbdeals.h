#pragma once
// The study database: schema, statements, housekeeping and module import.
// Rows come back as maps from column name to text ("null" for NULL).
#include <cstdint>
#include <functional>
#include <map>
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
    int16_t iSentN = 0;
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

class DbDeals {
public:
    DbDeals() = default;
    ~DbDeals();
    DbDeals(const DbDeals&) = delete;
    DbDeals& operator=(const DbDeals&) = delete;

    // Opens (creating when missing) and creates missing tables. False when the
    // file cannot be opened or is not a database; lastOpenError() tells why.
    bool openDB(const std::string& path);
    int closeDB();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& lastOpenError() const { return m_openError; }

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

    // Housekeeping at start.
    void clearAnswers();
    void checkSoundFiles();
    void dbMaintenance(int maxTimesPuzzle);

    // Module import from B.txt (+ B.mp3, B.pos, optional B.txr, B.ims).
    int AddItems(const std::string& txtFile);

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::string m_openError;
};

extern DbDeals dbDeals;
extern std::string sDbFile;  // study database file, "LX_01.db" unless -bname
