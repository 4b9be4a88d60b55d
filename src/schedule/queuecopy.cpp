#include "schedule/queuecopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "db/dbdeals.h"
#include "text/numbers.h"

namespace schedule_detail {

namespace {

// Rows named by the update hook since the last sync. The hook runs on
// whichever thread runs a statement (the sound loader updates wrdstt).
struct HookLog {
    std::mutex mutex;
    long long calls = 0;
    std::vector<long long> items2, answcn;
    bool items2Overflow = false, answcnOverflow = false;
};
HookLog g_log;
int g_hookToken;  // its address marks the connection the hook was put on
constexpr size_t kLogMax = 4096;

extern "C" void onRowChange(void*, int, const char* dbName, const char* table, sqlite3_int64 rowid) {
    std::lock_guard<std::mutex> lock(g_log.mutex);
    ++g_log.calls;
    if (std::strcmp(dbName, "main") != 0) return;
    if (std::strcmp(table, "items2") == 0) {
        if (g_log.items2.size() < kLogMax) g_log.items2.push_back(rowid);
        else g_log.items2Overflow = true;
    } else if (std::strcmp(table, "answcn") == 0) {
        if (g_log.answcn.size() < kLogMax) g_log.answcn.push_back(rowid);
        else g_log.answcnOverflow = true;
    }
}

// Reals are read with 17 significant digits so that they come back as the
// very doubles SQLite holds (its default text keeps 15).
constexpr const char* kSentenceColumns =
    "SELECT ididnt, isound, igansw, iplace, irng_2, "
    "CASE WHEN rgansw IS NULL THEN NULL ELSE printf('%!.17g', rgansw) END AS r, "
    "CASE WHEN rv_rtn IS NULL THEN NULL ELSE printf('%!.17g', rv_rtn) END AS v, "
    "(typeof(isound) IN ('integer','null') AND typeof(igansw) IN ('integer','null') AND "
    "typeof(iplace) IN ('integer','null') AND typeof(irng_2) IN ('integer','null') AND "
    "typeof(rgansw) IN ('real','integer','null') AND typeof(rv_rtn) IN ('real','integer','null')) AS plain "
    "FROM items2 ";

const std::string& field(const DbRow& row, const char* column) {
    static const std::string kNull = "null";
    auto it = row.find(column);
    return it == row.end() ? kNull : it->second;
}

long long intOrNull(const DbRow& row, const char* column) {
    const std::string& s = field(row, column);
    return s == "null" ? kNullInt : std::atoll(s.c_str());
}

// False when the row holds a value of a type the copy does not model.
bool toNumbers(const DbRow& row, SentenceNumbers& out) {
    if (field(row, "plain") != "1") return false;
    out.id = std::atoll(field(row, "ididnt").c_str());
    out.isound = intOrNull(row, "isound");
    out.igansw = intOrNull(row, "igansw");
    out.iplace = intOrNull(row, "iplace");
    out.irng2 = intOrNull(row, "irng_2");
    const std::string& r = field(row, "r");
    out.hasRgansw = r != "null";
    out.rgansw = out.hasRgansw ? cToDouble(r.c_str()) : 0.0;
    const std::string& v = field(row, "v");
    out.hasRvRtn = v != "null";
    out.rvRtn = out.hasRvRtn ? cToDouble(v.c_str()) : 0.0;
    return true;
}

bool byId(const SentenceNumbers& a, long long id) { return a.id < id; }

}  // namespace

QueueCopy& QueueCopy::instance() {
    static QueueCopy copy;
    return copy;
}

void QueueCopy::drop() {
    m_haveSentences = false;
    m_rows.clear();
    m_places.clear();
    m_haveHistory = false;
    m_lowBound.clear();
    m_dates.clear();
    m_dateRows.clear();
}

bool QueueCopy::syncChanges() {
    sqlite3* db = dbDeals.handle();
    if (!db) {
        drop();
        return false;
    }
    const bool sameConnection = sqlite3_update_hook(db, onRowChange, &g_hookToken) == &g_hookToken;
    const long long total = sqlite3_total_changes64(db);
    const int version = dbDeals.getInt("PRAGMA data_version;", "data_version");

    std::vector<long long> items2, answcn;
    bool items2Overflow = false, answcnOverflow = false;
    long long calls = 0;
    {
        std::lock_guard<std::mutex> lock(g_log.mutex);
        calls = g_log.calls;
        items2.swap(g_log.items2);
        answcn.swap(g_log.answcn);
        items2Overflow = std::exchange(g_log.items2Overflow, false);
        answcnOverflow = std::exchange(g_log.answcnOverflow, false);
    }
    // Every change counted by SQLite must have passed the hook, and no other
    // connection may have committed since the last look.
    const bool accounted = sameConnection && version == m_dataVersion && total - m_stampTotal == calls - m_stampHooks;
    m_stampTotal = total;
    m_stampHooks = calls;
    m_dataVersion = version;
    if (!accounted) {
        drop();
        return true;
    }

    if (m_haveSentences) {
        if (items2Overflow) {
            m_haveSentences = false;
        } else {
            std::sort(items2.begin(), items2.end());
            items2.erase(std::unique(items2.begin(), items2.end()), items2.end());
            for (long long id : items2)
                if (!rereadSentence(id)) {
                    m_haveSentences = false;
                    break;
                }
        }
        if (!m_haveSentences) {
            m_rows.clear();
            m_places.clear();
        }
    }
    if (m_haveHistory) {
        if (answcnOverflow) {
            m_haveHistory = false;
        } else {
            std::sort(answcn.begin(), answcn.end());
            answcn.erase(std::unique(answcn.begin(), answcn.end()), answcn.end());
            for (long long id : answcn)
                if (!rereadHistory(id)) {
                    m_haveHistory = false;
                    break;
                }
        }
        if (!m_haveHistory) {
            m_dates.clear();
            m_dateRows.clear();
        }
    }
    return true;
}

bool QueueCopy::sentences(bool load) {
    if (!m_enabled || !syncChanges()) return false;
    if (m_haveSentences) return true;
    return load && loadSentences();
}

bool QueueCopy::history(const std::string& lowest, bool load) {
    if (!m_enabled || !syncChanges()) return false;
    if (m_haveHistory && !(lowest < m_lowBound)) return true;
    return load && loadHistory(lowest);
}

bool QueueCopy::loadSentences() {
    DbRows rows;
    if (!dbDeals.exec(std::string(kSentenceColumns) + "ORDER BY ididnt;", &rows)) return false;
    std::vector<SentenceNumbers> numbers(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (!toNumbers(rows[i], numbers[i])) return false;
    m_rows = std::move(numbers);
    m_places.clear();
    m_places.reserve(m_rows.size());
    for (const SentenceNumbers& s : m_rows) m_places.push_back(s.iplace);
    std::sort(m_places.begin(), m_places.end());
    m_haveSentences = true;
    return true;
}

bool QueueCopy::rereadSentence(long long id) {
    DbRows rows;
    if (!dbDeals.exec(std::string(kSentenceColumns) + "WHERE ididnt=?;", &rows, {id})) return false;
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, byId);
    const bool present = it != m_rows.end() && it->id == id;
    if (present) m_places.erase(std::lower_bound(m_places.begin(), m_places.end(), it->iplace));
    if (rows.empty()) {
        if (present) m_rows.erase(it);
        return true;
    }
    SentenceNumbers s;
    if (!toNumbers(rows.front(), s)) return false;
    if (present) *it = s;
    else m_rows.insert(it, s);
    m_places.insert(std::upper_bound(m_places.begin(), m_places.end(), s.iplace), s.iplace);
    return true;
}

bool QueueCopy::loadHistory(const std::string& lowBound) {
    DbRows rows;
    if (!dbDeals.exec("SELECT ididnt, dtdate FROM answcn WHERE dtdate>? AND typeof(dtdate)='text' ORDER BY ididnt;", &rows,
                      {lowBound}))
        return false;
    m_dateRows.clear();
    m_dates.clear();
    m_dateRows.reserve(rows.size());
    m_dates.reserve(rows.size() + 64);
    for (DbRow& r : rows) {
        m_dateRows.emplace_back(std::atoll(field(r, "ididnt").c_str()), field(r, "dtdate"));
        m_dates.push_back(m_dateRows.back().second);
    }
    std::sort(m_dates.begin(), m_dates.end());
    m_lowBound = lowBound;
    m_haveHistory = true;
    return true;
}

bool QueueCopy::rereadHistory(long long id) {
    DbRows rows;
    if (!dbDeals.exec("SELECT dtdate FROM answcn WHERE ididnt=? AND dtdate>? AND typeof(dtdate)='text';", &rows,
                      {id, m_lowBound}))
        return false;
    auto it = std::lower_bound(m_dateRows.begin(), m_dateRows.end(), id,
                               [](const std::pair<long long, std::string>& a, long long b) { return a.first < b; });
    const bool present = it != m_dateRows.end() && it->first == id;
    if (present) m_dates.erase(std::lower_bound(m_dates.begin(), m_dates.end(), it->second));
    if (rows.empty()) {
        if (present) m_dateRows.erase(it);
        return true;
    }
    const std::string& date = field(rows.front(), "dtdate");
    if (present) it->second = date;
    else it = m_dateRows.insert(it, {id, date});
    m_dates.insert(std::upper_bound(m_dates.begin(), m_dates.end(), date), date);
    return true;
}

bool QueueCopy::placeAtRank(long long k, long long& place) const {
    if (k < 0) k = 0;  // SQLite reads a negative OFFSET as none
    if (k >= static_cast<long long>(m_places.size())) return false;
    place = m_places[k] == kNullInt ? 0 : m_places[k];
    return true;
}

bool QueueCopy::lastPlace(long long& place) const {
    if (m_places.empty()) return false;
    place = m_places.back() == kNullInt ? 0 : m_places.back();
    return true;
}

std::vector<long long> QueueCopy::laterOfModule(long long isound, double atLeast, long long top, size_t limit) const {
    std::vector<long long> ids;
    if (isound == kNullInt) return ids;
    const double slack = 1e-9 * std::max(1.0, std::fabs(atLeast));
    for (auto it = std::lower_bound(m_rows.begin(), m_rows.end(), top + 1, byId); it != m_rows.end(); ++it) {
        if (it->isound != isound || !it->hasRgansw || it->rgansw < atLeast - slack) continue;
        ids.push_back(it->id);
        if (ids.size() >= limit) break;
    }
    return ids;
}

long long QueueCopy::maxPlaceBefore(long long isound, bool anyModule, long long n, long long top, bool& found) const {
    found = false;
    long long best = 0;
    if (!anyModule && isound == kNullInt) return 0;
    const auto end = std::lower_bound(m_rows.begin(), m_rows.end(), top, byId);
    for (auto it = m_rows.begin(); it != end; ++it) {
        if (it->igansw == kNullInt || it->igansw > n || it->iplace == kNullInt) continue;
        if (!anyModule && it->isound != isound) continue;
        if (!found || it->iplace > best) best = it->iplace;
        found = true;
    }
    return best;
}

void QueueCopy::sums(double& r, bool& anyR, long long& t, bool& anyT, double& v, bool& anyV) const {
    r = 0.0;
    v = 0.0;
    t = 0;
    anyR = anyT = anyV = false;
    for (const SentenceNumbers& s : m_rows) {
        if (s.hasRgansw) {
            r += s.rgansw;
            anyR = true;
        }
        if (s.irng2 != kNullInt) {
            t += s.irng2;
            anyT = true;
        }
        if (s.hasRvRtn) {
            v += s.rvRtn;
            anyV = true;
        }
    }
}

long long QueueCopy::countDates(const std::string& lo, const std::string& hi) const {
    if (!(lo < hi)) return 0;
    return std::upper_bound(m_dates.begin(), m_dates.end(), hi) - std::upper_bound(m_dates.begin(), m_dates.end(), lo);
}

}  // namespace schedule_detail
