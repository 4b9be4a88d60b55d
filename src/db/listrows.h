#pragma once
// The rows of a table in the order a list shows them. A list draws a screen
// of rows at a time from tables of 100,000 rows; reading row r with
// "ORDER BY ... LIMIT r,1" would walk r rows for every cell, so the list
// keeps the row ids in its order (read once) and reads each row by its id.
// The ids are read again whenever the database changed since: by this
// connection (any answer, edit, import, deletion, rebuild) or by another one.
#include <string>
#include <vector>

class DbDeals;

class ListOrder {
public:
    // idQuery selects one column, the ids, in the list's order.
    explicit ListOrder(std::string idQuery) : m_query(std::move(idQuery)) {}
    // Another order; read at the next use.
    void setQuery(std::string idQuery);

    // The id of row r; -1 when there is no such row.
    long long idAt(DbDeals& db, int r);
    // The row of id; -1 when it is not in the list.
    int rowOf(DbDeals& db, long long id);
    int size(DbDeals& db);
    // Read the ids again at the next use.
    void invalidate() { m_loaded = false; }
    // Times the ids were read (for tests and benchmarks).
    int loads() const { return m_loads; }

private:
    const std::vector<long long>& ids(DbDeals& db);
    std::string m_query;
    std::vector<long long> m_ids;
    bool m_loaded = false;
    long long m_changes = -1;  // the connection's change count when the ids were read
    int m_version = 0;         // and its data version
    int m_loads = 0;
};

// The orders of the lists (ids of items2, wrdstt and sounds). Rows that tie
// stay in the order SQLite's indices give them.
inline constexpr const char* kSentenceListOrder = "SELECT ididnt FROM items2 ORDER BY iplace ASC, ididnt ASC;";
inline constexpr const char* kWordOrderAbc = "SELECT ididnt FROM wrdstt ORDER BY twordd ASC, ididnt ASC;";
inline constexpr const char* kWordOrderCount = "SELECT ididnt FROM wrdstt ORDER BY icount ASC, twordd ASC, ididnt ASC;";
inline constexpr const char* kWordOrderTyped = "SELECT ididnt FROM wrdstt ORDER BY ianswr ASC, twordd ASC, ididnt ASC;";
inline constexpr const char* kModuleListOrder = "SELECT ididnt FROM sounds ORDER BY ididnt;";

// One row of the word statistics (wrdstt).
struct WordRow {
    long long ididnt = 0;
    int icount = 0;      // occurrences in all sentences
    int ianswr = 0;      // times typed right
    int istate = 0;      // 1: the learner ticked it for typing
    std::string twordd;  // the word, lower case
};
bool readWord(DbDeals& db, long long id, WordRow& row);
// Ticks the word for typing when it is not, and the other way round; false
// when it is not there.
bool flipWordTick(DbDeals& db, long long id);
// Words that sort before text in the alphabetical order.
int wordsBefore(DbDeals& db, const std::string& text);

// Rows of the tables behind the lists (items2, wrdstt, sounds); 0 when the
// table cannot be read.
int sentenceCount(DbDeals& db);
int wordCount(DbDeals& db);
int moduleCount(DbDeals& db);
