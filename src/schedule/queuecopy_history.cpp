// The history part of the queue copy: the dates of the recent score history
// rows, for the answers-per-day windows.
#include "schedule/queuecopy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "db/dbdeals.h"

namespace schedule_detail {

namespace {

// "YYYY-MM-DD HH:MM:SS" as YYYYMMDDhhmmss; -1 for any other text. For texts
// of this form the numbers compare as the texts do.
long long dateKey(const char* text) {
    // A '0' in the form needs a digit; every other character must match exactly.
    static constexpr char kForm[] = "0000-00-00 00:00:00";
    long long key = 0;
    // A shorter text stops at its '\0', which fails both tests, so nothing past the terminator is
    // read.
    for (size_t i = 0; i + 1 < sizeof kForm; ++i) {
        const char c = text[i];
        if (kForm[i] == '0') {
            if (c < '0' || c > '9') return -1;
            key = key * 10 + (c - '0');
        } else if (c != kForm[i]) {
            return -1;
        }
    }
    // The text must end right after 19 characters, so a date with fractional seconds gives −1.
    return text[sizeof kForm - 1] == '\0' ? key : -1;
}

// The text of a key, for comparing it with a text of another form.
std::string dateText(long long key) {
    char buf[32];  // room for any key, though a key of a stored date needs 20
    // The key splits back as year = key / 10^10, then two digits each for month, day, hour, minute
    // and second.
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", key / 10000000000LL,
                  key / 100000000 % 100, key / 1000000 % 100, key / 10000 % 100, key / 100 % 100, key % 100);
    return buf;
}

const std::string& field(const DbRow& row, const char* column) {
    // A missing column reads as "null", which dateKey rejects, so it counts as an odd date.
    static const std::string kNull = "null";
    auto it = row.find(column);
    return it == row.end() ? kNull : it->second;
}

}  // namespace

bool QueueCopy::loadHistory(DbDeals& db, const std::string& lowBound) {
    std::vector<std::pair<long long, long long>> dateRows;
    bool odd = false;
    // Only text dates above the bound are read. Ordering by ididnt keeps m_dateRows sorted by id
    // for the lower_bound in rereadHistory.
    const bool ok = db.exec(
        "SELECT ididnt, dtdate FROM answcn WHERE dtdate>? AND typeof(dtdate)='text' ORDER BY ididnt;",
        DbDeals::RowVisitor([&](int n, const char* const*, const char* const* v) {
            if (n != 2 || !v[0] || !v[1]) return;
            const long long key = dateKey(v[1]);
            // One odd date ends the collecting and marks the history as odd, so the database
            // answers until the copy is dropped.
            if (key < 0) odd = true;
            else if (!odd) dateRows.emplace_back(std::atoll(v[0]), key);
        }),
        {lowBound});
    if (!ok) return false;
    if (odd) {
        m_oddHistory = true;
        return false;
    }
    m_dateRows = std::move(dateRows);
    m_dates.clear();
    // Spare room for rows added by later rereads.
    m_dates.reserve(m_dateRows.size() + 64);
    for (const auto& r : m_dateRows) m_dates.push_back(r.second);
    std::sort(m_dates.begin(), m_dates.end());
    m_lowBound = lowBound;
    m_haveHistory = true;
    return true;
}

// Takes the row's old date out, then puts the current one back if the row still exists with a text
// date above the bound.
bool QueueCopy::rereadHistory(DbDeals& db, long long id) {
    DbRows rows;
    if (!db.exec("SELECT dtdate FROM answcn WHERE ididnt=? AND dtdate>? AND typeof(dtdate)='text';", &rows,
                      {id, m_lowBound}))
        return false;
    auto it = std::lower_bound(m_dateRows.begin(), m_dateRows.end(), id,
                               [](const std::pair<long long, long long>& a, long long b) { return a.first < b; });
    const bool present = it != m_dateRows.end() && it->first == id;
    // m_dates holds every date of m_dateRows, so the old date is found here.
    if (present) m_dates.erase(std::lower_bound(m_dates.begin(), m_dates.end(), it->second));
    if (rows.empty()) {
        if (present) m_dateRows.erase(it);
        return true;
    }
    const long long date = dateKey(field(rows.front(), "dtdate").c_str());
    if (date < 0) {
        m_oddHistory = true;
        return false;
    }
    if (present) it->second = date;
    else it = m_dateRows.insert(it, {id, date});
    // upper_bound keeps m_dates ascending, and an equal date goes after the ones already there.
    m_dates.insert(std::upper_bound(m_dates.begin(), m_dates.end(), date), date);
    return true;
}

std::vector<long long> QueueCopy::countUpTo(const std::vector<std::string>& edges) const {
    std::vector<long long> counts(edges.size());
    for (size_t j = 0; j < edges.size(); ++j) {
        // An edge in the standard form is compared as a number. Any other edge is compared as text
        // against each date written back as text, which keeps SQLite's text order.
        const long long edge = dateKey(edges[j].c_str());
        const auto end =
            edge >= 0 ? std::upper_bound(m_dates.begin(), m_dates.end(), edge)
                      : std::upper_bound(m_dates.begin(), m_dates.end(), edges[j],
                                         [](const std::string& e, long long date) { return e < dateText(date); });
        // The number of held dates at or below the edge.
        counts[j] = end - m_dates.begin();
    }
    return counts;
}

}  // namespace schedule_detail
