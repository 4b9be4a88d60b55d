#include "schedule/queuecopy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "db/dbdeals.h"
#include "text/numbers.h"

namespace schedule_detail {

namespace {

constexpr size_t kLogMax = 4096;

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

// "YYYY-MM-DD HH:MM:SS" as YYYYMMDDhhmmss; -1 for any other text. For texts
// of this form the numbers compare as the texts do.
long long dateKey(const char* text) {
    static constexpr char kForm[] = "0000-00-00 00:00:00";
    long long key = 0;
    for (size_t i = 0; i + 1 < sizeof kForm; ++i) {
        const char c = text[i];
        if (kForm[i] == '0') {
            if (c < '0' || c > '9') return -1;
            key = key * 10 + (c - '0');
        } else if (c != kForm[i]) {
            return -1;
        }
    }
    return text[sizeof kForm - 1] == '\0' ? key : -1;
}

// The text of a key, for comparing it with a text of another form.
std::string dateText(long long key) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", key / 10000000000LL,
                  key / 100000000 % 100, key / 1000000 % 100, key / 10000 % 100, key / 100 % 100, key % 100);
    return buf;
}

const std::string& field(const DbRow& row, const char* column) {
    static const std::string kNull = "null";
    auto it = row.find(column);
    return it == row.end() ? kNull : it->second;
}

long long intOrNull(const char* v) { return v ? std::atoll(v) : kNullInt; }

// One row of kSentenceColumns (texts, nullptr for NULL); false when it holds
// a value of a type the copy does not model.
bool toNumbers(int n, const char* const* v, SentenceNumbers& out) {
    if (n != 8 || !v[0] || !v[7] || std::strcmp(v[7], "1") != 0) return false;
    out.id = std::atoll(v[0]);
    out.isound = intOrNull(v[1]);
    out.igansw = intOrNull(v[2]);
    out.iplace = intOrNull(v[3]);
    out.irng2 = intOrNull(v[4]);
    out.hasRgansw = v[5] != nullptr;
    out.rgansw = v[5] ? cToDouble(v[5]) : 0.0;
    out.hasRvRtn = v[6] != nullptr;
    out.rvRtn = v[6] ? cToDouble(v[6]) : 0.0;
    return true;
}

}  // namespace

size_t QueueCopy::Columns::lowerBound(long long key) const {
    return static_cast<size_t>(std::lower_bound(id.begin(), id.end(), key) - id.begin());
}

void QueueCopy::Columns::clear() {
    for (auto* v : {&id, &isound, &igansw, &iplace, &irng2}) v->clear();
    rgansw.clear();
    rvRtn.clear();
    flags.clear();
}

void QueueCopy::Columns::reserve(size_t n) {
    for (auto* v : {&id, &isound, &igansw, &iplace, &irng2}) v->reserve(n);
    rgansw.reserve(n);
    rvRtn.reserve(n);
    flags.reserve(n);
}

void QueueCopy::Columns::insert(size_t at, const SentenceNumbers& s) {
    id.insert(id.begin() + at, s.id);
    isound.insert(isound.begin() + at, s.isound);
    igansw.insert(igansw.begin() + at, s.igansw);
    iplace.insert(iplace.begin() + at, s.iplace);
    irng2.insert(irng2.begin() + at, s.irng2);
    rgansw.insert(rgansw.begin() + at, s.hasRgansw ? s.rgansw : 0.0);
    rvRtn.insert(rvRtn.begin() + at, s.hasRvRtn ? s.rvRtn : 0.0);
    flags.insert(flags.begin() + at, static_cast<unsigned char>((s.hasRgansw ? 1 : 0) | (s.hasRvRtn ? 2 : 0)));
}

void QueueCopy::Columns::set(size_t at, const SentenceNumbers& s) {
    id[at] = s.id;
    isound[at] = s.isound;
    igansw[at] = s.igansw;
    iplace[at] = s.iplace;
    irng2[at] = s.irng2;
    rgansw[at] = s.hasRgansw ? s.rgansw : 0.0;
    rvRtn[at] = s.hasRvRtn ? s.rvRtn : 0.0;
    flags[at] = static_cast<unsigned char>((s.hasRgansw ? 1 : 0) | (s.hasRvRtn ? 2 : 0));
}

void QueueCopy::Columns::erase(size_t at) {
    for (auto* v : {&id, &isound, &igansw, &iplace, &irng2}) v->erase(v->begin() + at);
    rgansw.erase(rgansw.begin() + at);
    rvRtn.erase(rvRtn.begin() + at);
    flags.erase(flags.begin() + at);
}

QueueCopy::~QueueCopy() {
    // Never leave a hook behind that points here.
    if (m_hooked && m_hooked->updateHookOwner() == this) m_hooked->setUpdateHook(nullptr, nullptr);
}

void QueueCopy::drop() {
    m_haveSentences = false;
    m_rows.clear();
    m_places.clear();
    m_haveHistory = false;
    m_oddHistory = false;
    m_lowBound.clear();
    m_dates.clear();
    m_dateRows.clear();
}

bool QueueCopy::syncChanges(DbDeals& db) {
    if (!db.isOpen()) {
        drop();
        return false;
    }
    if (m_hooked && m_hooked != &db && m_hooked->updateHookOwner() == this) m_hooked->setUpdateHook(nullptr, nullptr);
    m_hooked = &db;
    const bool sameConnection = db.setUpdateHook(this, [this](const char* dbName, const char* table, long long rowid) {
        ++m_log.calls;
        if (std::strcmp(dbName, "main") != 0) return;
        if (std::strcmp(table, "items2") == 0) {
            if (m_log.items2.size() < kLogMax) m_log.items2.push_back(rowid);
            else m_log.items2Overflow = true;
        } else if (std::strcmp(table, "answcn") == 0) {
            if (m_log.answcn.size() < kLogMax) m_log.answcn.push_back(rowid);
            else m_log.answcnOverflow = true;
        }
    }) == this;
    const long long total = db.totalChanges();
    const int version = db.dataVersion();

    std::vector<long long> items2, answcn;
    items2.swap(m_log.items2);
    answcn.swap(m_log.answcn);
    const bool items2Overflow = std::exchange(m_log.items2Overflow, false);
    const bool answcnOverflow = std::exchange(m_log.answcnOverflow, false);
    const long long calls = m_log.calls;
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
                if (!rereadSentence(db, id)) {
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
                if (!rereadHistory(db, id)) {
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

bool QueueCopy::sentences(DbDeals& db, bool load) {
    if (!m_enabled || !syncChanges(db)) return false;
    if (m_haveSentences) return true;
    return load && loadSentences(db);
}

bool QueueCopy::history(DbDeals& db, const std::string& lowest, bool load) {
    if (!m_enabled || !syncChanges(db) || m_oddHistory) return false;
    if (m_haveHistory && !(lowest < m_lowBound)) return true;
    return load && loadHistory(db, lowest);
}

bool QueueCopy::loadSentences(DbDeals& db) {
    Columns numbers;
    numbers.reserve(m_rows.id.capacity());
    bool plain = true;
    const std::string sql = std::string(kSentenceColumns) + "ORDER BY ididnt;";
    const bool ok = db.exec(sql.c_str(), DbDeals::RowVisitor([&](int n, const char* const*, const char* const* v) {
        SentenceNumbers s;
        if (plain && toNumbers(n, v, s)) numbers.insert(numbers.size(), s);
        else plain = false;
    }));
    if (!ok || !plain) return false;
    m_rows = std::move(numbers);
    m_places = m_rows.iplace;
    restartSums();
    std::sort(m_places.begin(), m_places.end());
    m_haveSentences = true;
    return true;
}

bool QueueCopy::rereadSentence(DbDeals& db, long long id) {
    int found = 0;
    SentenceNumbers s;
    bool plain = true;
    const std::string sql = std::string(kSentenceColumns) + "WHERE ididnt=?;";
    const bool ok = db.exec(
        sql.c_str(),
        DbDeals::RowVisitor([&](int n, const char* const*, const char* const* v) {
            ++found;
            plain = plain && toNumbers(n, v, s);
        }),
        {id});
    if (!ok || !plain) return false;
    const size_t at = m_rows.lowerBound(id);
    const bool present = at < m_rows.size() && m_rows.id[at] == id;
    if (present) {
        m_places.erase(std::lower_bound(m_places.begin(), m_places.end(), m_rows.iplace[at]));
        changeSums(at, -1);
    }
    if (found == 0) {
        if (present) m_rows.erase(at);
        return true;
    }
    if (present) m_rows.set(at, s);
    else m_rows.insert(at, s);
    changeSums(at, +1);
    m_places.insert(std::upper_bound(m_places.begin(), m_places.end(), s.iplace), s.iplace);
    return true;
}

bool QueueCopy::loadHistory(DbDeals& db, const std::string& lowBound) {
    std::vector<std::pair<long long, long long>> dateRows;
    bool odd = false;
    const bool ok = db.exec(
        "SELECT ididnt, dtdate FROM answcn WHERE dtdate>? AND typeof(dtdate)='text' ORDER BY ididnt;",
        DbDeals::RowVisitor([&](int n, const char* const*, const char* const* v) {
            if (n != 2 || !v[0] || !v[1]) return;
            const long long key = dateKey(v[1]);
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
    m_dates.reserve(m_dateRows.size() + 64);
    for (const auto& r : m_dateRows) m_dates.push_back(r.second);
    std::sort(m_dates.begin(), m_dates.end());
    m_lowBound = lowBound;
    m_haveHistory = true;
    return true;
}

bool QueueCopy::rereadHistory(DbDeals& db, long long id) {
    DbRows rows;
    if (!db.exec("SELECT dtdate FROM answcn WHERE ididnt=? AND dtdate>? AND typeof(dtdate)='text';", &rows,
                      {id, m_lowBound}))
        return false;
    auto it = std::lower_bound(m_dateRows.begin(), m_dateRows.end(), id,
                               [](const std::pair<long long, long long>& a, long long b) { return a.first < b; });
    const bool present = it != m_dateRows.end() && it->first == id;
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
    for (size_t i = m_rows.lowerBound(top + 1); i < m_rows.size(); ++i) {
        if (m_rows.isound[i] != isound || !(m_rows.flags[i] & 1) || m_rows.rgansw[i] < atLeast - slack) continue;
        ids.push_back(m_rows.id[i]);
        if (ids.size() >= limit) break;
    }
    return ids;
}

long long QueueCopy::maxPlaceBefore(long long isound, bool anyModule, long long n, long long top, bool& found) const {
    found = false;
    long long best = 0;
    if (!anyModule && isound == kNullInt) return 0;
    const size_t end = m_rows.lowerBound(top);
    for (size_t i = 0; i < end; ++i) {
        const long long g = m_rows.igansw[i], place = m_rows.iplace[i];
        if (g == kNullInt || g > n || place == kNullInt) continue;
        if (!anyModule && m_rows.isound[i] != isound) continue;
        if (!found || place > best) best = place;
        found = true;
    }
    return best;
}

void QueueCopy::sums(double& r, bool& anyR, long long& t, bool& anyT, double& v, bool& anyV) const {
    // In id order, one addition after the other, as SQLite's sum() does.
    r = 0.0;
    v = 0.0;
    t = 0;
    unsigned char seen = 0;
    const size_t n = m_rows.size();
    const double* rs = m_rows.rgansw.data();
    const double* vs = m_rows.rvRtn.data();
    const unsigned char* fs = m_rows.flags.data();
    for (size_t i = 0; i < n; ++i) {
        r += rs[i];
        v += vs[i];
        seen |= fs[i];
    }
    anyT = false;
    for (long long x : m_rows.irng2) {
        if (x == kNullInt) continue;
        t += x;
        anyT = true;
    }
    anyR = seen & 1;
    anyV = seen & 2;
}


}  // namespace schedule_detail

namespace schedule_detail {

std::vector<long long> QueueCopy::countUpTo(const std::vector<std::string>& edges) const {
    std::vector<long long> counts(edges.size());
    for (size_t j = 0; j < edges.size(); ++j) {
        const long long edge = dateKey(edges[j].c_str());
        const auto end =
            edge >= 0 ? std::upper_bound(m_dates.begin(), m_dates.end(), edge)
                      : std::upper_bound(m_dates.begin(), m_dates.end(), edges[j],
                                         [](const std::string& e, long long date) { return e < dateText(date); });
        counts[j] = end - m_dates.begin();
    }
    return counts;
}

}  // namespace schedule_detail

namespace schedule_detail {

namespace {

constexpr double kUnit = 1.1102230246251565e-16;  // 2^-53, the rounding unit of a double

// How far adding n numbers one after the other can end from their exact sum,
// per unit of the sum of their magnitudes.
double foldError(size_t n) {
    const double nu = static_cast<double>(n) * kUnit;
    return nu < 0.5 ? nu / (1 - nu) : 1.0;
}

// A real sum as the score reads it: SQLite's text of it, in single precision.
float asRead(double sum) { return static_cast<float>(cToDouble(cFormat("%.15g", sum).c_str())); }

}  // namespace

void QueueCopy::RunningSum::change(bool hadOld, double oldX, bool hasNew, double newX) {
    // Each addition or subtraction rounds by at most one unit of its result.
    if (hadOld) {
        value -= oldX;
        error += kUnit * std::fabs(value);
        magnitude -= std::fabs(oldX);
        --count;
    }
    if (hasNew) {
        value += newX;
        error += kUnit * std::fabs(value);
        magnitude += std::fabs(newX);
        ++count;
    }
    magnitude *= 1 + 4 * kUnit;  // kept an upper bound despite its own rounding
}

void QueueCopy::restartSums() {
    double r = 0, v = 0;
    long long t = 0;
    bool anyR = false, anyT = false, anyV = false;
    sums(r, anyR, t, anyT, v, anyV);
    m_sumR = RunningSum{};
    m_sumV = RunningSum{};
    m_sumR.value = r;
    m_sumV.value = v;
    m_sumT = t;
    m_countT = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows.flags[i] & 1) {
            m_sumR.magnitude += std::fabs(m_rows.rgansw[i]);
            ++m_sumR.count;
        }
        if (m_rows.flags[i] & 2) {
            m_sumV.magnitude += std::fabs(m_rows.rvRtn[i]);
            ++m_sumV.count;
        }
        if (m_rows.irng2[i] != kNullInt) ++m_countT;
    }
    // The magnitudes themselves were added with rounding; the fold is as far
    // from the exact sums as a fold can be.
    const double slack = 1 + 2 * foldError(m_rows.size());
    m_sumR.magnitude *= slack;
    m_sumV.magnitude *= slack;
    m_sumR.error = foldError(m_rows.size()) * m_sumR.magnitude;
    m_sumV.error = foldError(m_rows.size()) * m_sumV.magnitude;
}

void QueueCopy::changeSums(size_t at, int sign) {
    const bool hasR = m_rows.flags[at] & 1, hasV = m_rows.flags[at] & 2;
    const bool hasT = m_rows.irng2[at] != kNullInt;
    if (sign < 0) {
        m_sumR.change(hasR, m_rows.rgansw[at], false, 0.0);
        m_sumV.change(hasV, m_rows.rvRtn[at], false, 0.0);
        if (hasT) {
            m_sumT -= m_rows.irng2[at];
            --m_countT;
        }
    } else {
        m_sumR.change(false, 0.0, hasR, m_rows.rgansw[at]);
        m_sumV.change(false, 0.0, hasV, m_rows.rvRtn[at]);
        if (hasT) {
            m_sumT += m_rows.irng2[at];
            ++m_countT;
        }
    }
}

void QueueCopy::scoreSums(float& r, bool& anyR, long long& t, bool& anyT, float& v, bool& anyV) {
    // SQLite adds the rows in id order; the running sum differs from the
    // exact sum by at most its error, and such a fold by at most the fold
    // error of the current rows. The score reads
    // the sum through steps that never reverse an order, so when both ends
    // of that interval read the same, the fold reads so too.
    auto sure = [this](const RunningSum& s, float& out) {
        const double bound = s.error + foldError(m_rows.size()) * s.magnitude;
        const float lo = asRead(s.value - bound), hi = asRead(s.value + bound);
        out = lo;
        return lo == hi;
    };
    if (!sure(m_sumR, r) || !sure(m_sumV, v)) {
        restartSums();
        r = asRead(m_sumR.value);
        v = asRead(m_sumV.value);
    }
    anyR = m_sumR.count > 0;
    anyV = m_sumV.count > 0;
    t = m_sumT;
    anyT = m_countT > 0;
}

}  // namespace schedule_detail
