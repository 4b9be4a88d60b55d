#pragma once
// An in-memory copy of what the answer arithmetic reads from the whole study
// database: a few numbers of every sentence (for the queue ranks, the placement
// rules and the score sums) and the recent dates of the score history (for the
// answers-per-day windows). With 100,000 sentences each of those is a scan of
// the table per answer; the copy answers the same questions in microseconds.
//
// The copy follows the database through SQLite's update hook, which names
// every row this connection changes: before each use the changed rows are read
// again. Whatever the hook cannot account for (another connection's commit, a
// change the hook does not see, a new connection) drops the copy, and the
// callers fall back to the statements themselves. The learning session owns
// it; it must not outlive the DbDeals it was used with.
//
// queuecopy.cpp follows the database; queuecopy_sentences.cpp holds the
// sentences' numbers and the placement questions, queuecopy_history.cpp the
// history dates, queuecopy_sums.cpp the score sums and their error bounds.
#include <climits>
#include <ctime>
#include <string>
#include <vector>

class DbDeals;

namespace schedule_detail {

constexpr long long kNullInt = LLONG_MIN;  // a NULL integer column

struct SentenceNumbers {
    long long id = 0;
    long long isound = kNullInt;
    long long igansw = kNullInt;
    long long iplace = kNullInt;
    long long irng2 = kNullInt;
    bool hasRgansw = false, hasRvRtn = false;  // false = NULL
    double rgansw = 0.0, rvRtn = 0.0;
};

class QueueCopy {
public:
    QueueCopy() = default;
    ~QueueCopy();
    QueueCopy(const QueueCopy&) = delete;
    QueueCopy& operator=(const QueueCopy&) = delete;

    // Brings the sentence part in step with db (reading it when it is missing
    // and load is set). False: answer from the database instead.
    bool sentences(DbDeals& db, bool load);
    // The same for the history dates above `lowest` (text comparison).
    bool history(DbDeals& db, const std::string& lowest, bool load);
    // Forgets everything (the next use reads afresh).
    void drop();

    // ---- sentence questions, valid after sentences() returned true
    // iplace at 0-based rank k in ascending order; false when there is none.
    bool placeAtRank(long long k, long long& place) const;
    // Largest iplace (the last sentence of the queue); false when none.
    bool lastPlace(long long& place) const;
    // Ids of the sentences after `top` in id order with the module `isound`
    // whose rgansw is at least `atLeast` (or within a hair of it: the caller
    // confirms each in the database), at most `limit` of them.
    std::vector<long long> laterOfModule(long long isound, double atLeast, long long top, size_t limit) const;
    // max(iplace) of the sentences before `top` with igansw <= n (and the
    // module, when isound is not kNullInt); `found` false when the max is NULL.
    long long maxPlaceBefore(long long isound, bool anyModule, long long n, long long top, bool& found) const;
    // sum(rgansw), sum(irng_2), sum(rv_rtn) as SQLite adds them (in id order).
    void sums(double& r, bool& anyR, long long& t, bool& anyT, double& v, bool& anyV) const;
    // The two real sums as the score reads them from SQLite's text (15
    // significant digits, then single precision), and the typing sum; without
    // adding all rows again when the running sums tell the result for sure.
    void scoreSums(float& r, bool& anyR, long long& t, bool& anyT, float& v, bool& anyV);

    // ---- history question, valid after history() returned true
    // Rows with dtdate <= edge, for each edge (so a window between two edges
    // holds the difference).
    std::vector<long long> countUpTo(const std::vector<std::string>& edges) const;

    // Off: every question goes to the database (for comparing the two).
    void setEnabled(bool on) {
        m_enabled = on;
        if (!on) drop();
    }

private:
    bool syncChanges(DbDeals& db);
    bool loadSentences(DbDeals& db);
    bool loadHistory(DbDeals& db, const std::string& lowBound);
    bool rereadSentence(DbDeals& db, long long id);
    bool rereadHistory(DbDeals& db, long long id);

    // The sentences' numbers by id, column by column: the sums and the scans
    // read only the columns they need. NULL reals are held as 0.0 (adding
    // them changes no sum) with a flag.
    struct Columns {
        std::vector<long long> id, isound, igansw, iplace, irng2;
        std::vector<double> rgansw, rvRtn;
        std::vector<unsigned char> flags;  // 1: rgansw not NULL, 2: rv_rtn not NULL
        size_t size() const { return id.size(); }
        size_t lowerBound(long long key) const;  // first index with id >= key
        void clear();
        void reserve(size_t n);
        void insert(size_t at, const SentenceNumbers& s);
        void set(size_t at, const SentenceNumbers& s);
        void erase(size_t at);
    };

    // Running sums kept up to date with every row read again, and bounds on
    // how far they can be from the exact sums.
    struct RunningSum {
        double value = 0, error = 0, magnitude = 0;  // sum, |sum - exact|, sum of |x|
        long long count = 0;                          // values that are not NULL
        void change(bool hadOld, double oldX, bool hasNew, double newX);
    };
    void restartSums();
    void changeSums(size_t at, int sign);  // take row `at` out (-1) or in (+1)

    bool m_enabled = true;
    bool m_haveSentences = false;
    Columns m_rows;
    RunningSum m_sumR, m_sumV;
    long long m_sumT = 0, m_countT = 0;
    std::vector<long long> m_places;       // every iplace, ascending, NULL first
    bool m_haveHistory = false;
    // A history date in another form than "YYYY-MM-DD HH:MM:SS" was met: the
    // history questions go to the database until the copy is dropped.
    bool m_oddHistory = false;
    std::string m_lowBound;                // dates above this are held
    // The dates as the number YYYYMMDDhhmmss, which orders them as their texts
    // do: a learner's months of answers in 24 bytes each.
    std::vector<long long> m_dates;        // ascending
    std::vector<std::pair<long long, long long>> m_dateRows;  // (id, date) by id

    // Rows named by the update hook since the last sync (it runs on the
    // thread of the statement: the connection's own, the GUI thread).
    struct HookLog {
        long long calls = 0;
        std::vector<long long> items2, answcn;
        bool items2Overflow = false, answcnOverflow = false;
    } m_log;
    DbDeals* m_hooked = nullptr;           // the connection the hook was put on

    long long m_stampTotal = 0;            // total changes of the connection at the last sync
    long long m_stampHooks = 0;            // hook calls at the last sync
    long long m_dataVersion = -1;
};

}  // namespace schedule_detail
