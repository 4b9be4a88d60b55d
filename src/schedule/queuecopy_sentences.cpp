// The sentence part of the queue copy: the numbers of every sentence, column
// by column in id order, and the questions of the placement rules.
#include "schedule/queuecopy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "db/dbdeals.h"
#include "text/numbers.h"

namespace schedule_detail {

namespace {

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

// NULL becomes kNullInt.
long long intOrNull(const char* v) { return v ? std::atoll(v) : kNullInt; }

// One row of kSentenceColumns (texts, nullptr for NULL); false when it holds
// a value of a type the copy does not model.
bool toNumbers(int n, const char* const* v, SentenceNumbers& out) {
    // The row needs 8 columns, a non-NULL id and plain = "1". A value of another type, such as
    // text in an integer column, fails the row.
    if (n != 8 || !v[0] || !v[7] || std::strcmp(v[7], "1") != 0) return false;
    out.id = std::atoll(v[0]);
    out.isound = intOrNull(v[1]);
    out.igansw = intOrNull(v[2]);
    out.iplace = intOrNull(v[3]);
    out.irng2 = intOrNull(v[4]);
    out.hasRgansw = v[5] != nullptr;
    // 17 significant digits give back the exact double, so the sums match SQLite's.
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
    // The eight vectors are parallel and must keep one length; each operation touches all of them.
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

// Inserting in the middle shifts each column, which costs time in proportion to the row count.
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

bool QueueCopy::loadSentences(DbDeals& db) {
    Columns numbers;
    // Reserving the previous capacity spares regrowth when the copy is loaded again.
    numbers.reserve(m_rows.id.capacity());
    bool plain = true;
    const std::string sql = std::string(kSentenceColumns) + "ORDER BY ididnt;";
    const bool ok = db.exec(sql.c_str(), DbDeals::RowVisitor([&](int n, const char* const*, const char* const* v) {
        SentenceNumbers s;
        // Once one row fails, later rows are ignored and the whole load fails, so the database
        // answers. ORDER BY ididnt gives the ascending ids that lowerBound needs.
        if (plain && toNumbers(n, v, s)) numbers.insert(numbers.size(), s);
        else plain = false;
    }));
    if (!ok || !plain) return false;
    m_rows = std::move(numbers);
    // NULL is held as LLONG_MIN, so sorting puts NULL places first, as in the comment on m_places.
    m_places = m_rows.iplace;
    restartSums();
    std::sort(m_places.begin(), m_places.end());
    m_haveSentences = true;
    return true;
}

// Takes the row's old place and sums out, then puts the current values in. A row gone from the
// table is only removed.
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
    // A false here makes syncChanges empty the whole sentence part.
    if (!ok || !plain) return false;
    const size_t at = m_rows.lowerBound(id);
    const bool present = at < m_rows.size() && m_rows.id[at] == id;
    if (present) {
        // m_places holds each row's place, so lower_bound finds the old one to erase.
        m_places.erase(std::lower_bound(m_places.begin(), m_places.end(), m_rows.iplace[at]));
        changeSums(at, -1);
    }
    if (found == 0) {
        if (present) m_rows.erase(at);
        return true;
    }
    if (present) m_rows.set(at, s);
    else m_rows.insert(at, s);
    // changeSums reads the row at `at`, so it must run after set or insert.
    changeSums(at, +1);
    m_places.insert(std::upper_bound(m_places.begin(), m_places.end(), s.iplace), s.iplace);
    return true;
}

bool QueueCopy::placeAtRank(long long k, long long& place) const {
    if (k < 0) k = 0;  // SQLite reads a negative OFFSET as none
    if (k >= static_cast<long long>(m_places.size())) return false;
    // A NULL place is reported as 0.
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
    // The slack is 1e-9 relative, and at least 1e-9 absolute. For atLeast = 2000 it is 2e-6, so a
    // value just under the threshold passes, and the caller confirms it in the database.
    const double slack = 1e-9 * std::max(1.0, std::fabs(atLeast));
    // The scan starts at the first id greater than top.
    for (size_t i = m_rows.lowerBound(top + 1); i < m_rows.size(); ++i) {
        // A NULL rgansw (flag bit 1 clear) never qualifies.
        if (m_rows.isound[i] != isound || !(m_rows.flags[i] & 1) || m_rows.rgansw[i] < atLeast - slack) continue;
        ids.push_back(m_rows.id[i]);
        if (ids.size() >= limit) break;
    }
    return ids;
}

long long QueueCopy::maxPlaceBefore(long long isound, bool anyModule, long long n, long long top, bool& found) const {
    found = false;
    long long best = 0;
    // With no module to match and anyModule false, no row qualifies.
    if (!anyModule && isound == kNullInt) return 0;
    // Only rows with an id below top are looked at.
    const size_t end = m_rows.lowerBound(top);
    for (size_t i = 0; i < end; ++i) {
        const long long g = m_rows.igansw[i], place = m_rows.iplace[i];
        // A NULL igansw or place never qualifies, as a comparison with NULL fails in SQL.
        if (g == kNullInt || g > n || place == kNullInt) continue;
        if (!anyModule && m_rows.isound[i] != isound) continue;
        if (!found || place > best) best = place;
        found = true;
    }
    return best;
}

}  // namespace schedule_detail
