// The global score, the answers-per-day figure, the history and its trend.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/datetime.h"
#include "text/log.h"
#include "text/numbers.h"

namespace {

// Each window is a 7-day span, and the ends of neighbouring windows lie 3 hours apart, so the 320
// window ends cover just under 40 days back from now.
constexpr int kWindows = 320;        // answers-per-day windows
constexpr time_t kStep = 10800;      // 3 hours between window ends
constexpr time_t kWindow = 604800;   // 7 days per window
// 604800 / 10800 = 56, so one window spans exactly 56 slices of 3 hours.
constexpr int kSlicesPerWindow = static_cast<int>(kWindow / kStep);  // 56
// The oldest window, i = 319, starts at edge 319 + 56 = 375, so 375 slices and 376 edge texts
// cover every window.
constexpr int kSlices = kWindows - 1 + kSlicesPerWindow;            // 375

// A column missing from the row reads as 0.
long long columnInt(const DbRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? 0 : std::atoll(it->second.c_str());
}

double columnDouble(const DbRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? 0.0 : cToDouble(it->second.c_str());
}

// Window i ends at edge i and starts at edge i + 56 (7 days earlier): the
// window ends fall on a 3-hour grid, so 376 date texts bound all 320 windows.
std::vector<std::string> gridEdges(time_t now) {
    // Edge j is the date text of the moment j × 3 hours before now, so edge 0 is now and edge 375
    // lies about 47 days back.
    std::vector<std::string> edge(kSlices + 1);
    for (int j = 0; j <= kSlices; ++j) edge[j] = dateTimeText(now - j * kStep);
    return edge;
}

std::vector<long long> windowCountsFromCopy(DbDeals& db, schedule_detail::QueueCopy& copy,
                                            const std::vector<std::string>& edge) {
    // The copy must hold every date above the earliest start edge. Taking the minimum over all
    // start edges, not just edge 375, still covers a grid whose texts do not fall steadily.
    std::string lowest = edge[kSlicesPerWindow];
    for (int j = kSlicesPerWindow; j <= kSlices; ++j) lowest = std::min(lowest, edge[j]);
    // An empty result sends answersPerDay to the statement-based counts.
    if (!copy.history(db, lowest, true)) return {};
    // Window i holds the dates after its start edge up to its end edge.
    const std::vector<long long> upTo = copy.countUpTo(edge);
    std::vector<long long> counts(kWindows);
    for (int i = 0; i < kWindows; ++i) {
        const int start = i + kSlicesPerWindow;
        // upTo[i] − upTo[start] counts the dates in (start, end]. A start text that is not below
        // its end text gives 0, as the SQL condition dtdate>lo AND dtdate<=hi would.
        counts[i] = edge[start] < edge[i] ? upTo[i] - upTo[start] : 0;
    }
    return counts;
}

// Without the copy: when the grid's texts fall strictly (no clock change of
// 3 hours or more) the windows are sums of 56 consecutive 3-hour slices, and
// one statement counts all slices. Empty when that does not hold.
std::vector<long long> windowCountsBySlices(DbDeals& db, const std::vector<std::string>& edge) {
    // Slices can only be summed into windows when every edge text is strictly below the one after
    // it.
    for (int j = 0; j < kSlices; ++j)
        if (!(edge[j + 1] < edge[j])) return {};

    // One statement builds a table of 375 rows (j, lo, hi), with 750 bound parameters, and counts
    // the answcn rows in each (lo, hi].
    std::string sql = "WITH b(j, lo, hi) AS (VALUES ";
    DbArgs args;
    args.reserve(2 * kSlices);
    for (int j = 0; j < kSlices; ++j) {
        sql += j ? ",(" : "(";
        sql += std::to_string(j);
        sql += ",?,?)";
        args.emplace_back(edge[j + 1]);
        args.emplace_back(edge[j]);
    }
    sql += ") SELECT j, (SELECT count(*) FROM answcn WHERE dtdate>b.lo AND dtdate<=b.hi) AS c FROM b;";
    DbRows rows;
    // A failed statement or a wrong number of rows gives an empty result, and the caller then
    // counts window by window.
    if (!db.exec(sql, &rows, args) || rows.size() != static_cast<size_t>(kSlices)) return {};

    std::vector<long long> slice(kSlices, 0);
    for (const DbRow& r : rows) {
        const long long j = columnInt(r, "j");
        if (j >= 0 && j < kSlices) slice[j] = columnInt(r, "c");
    }
    std::vector<long long> counts(kWindows, 0);
    long long sum = 0;
    // Window 0 is the sum of slices 0..55.
    for (int j = 0; j < kSlicesPerWindow; ++j) sum += slice[j];
    for (int i = 0; i < kWindows; ++i) {
        counts[i] = sum;
        // Each step drops slice i and adds slice i + 56, so window 1 holds slices 1..56. The guard
        // skips slice 375, which does not exist, after the last window.
        sum -= slice[i];
        if (i + kSlicesPerWindow < kSlices) sum += slice[i + kSlicesPerWindow];
    }
    return counts;
}

// One statement per window, 320 in all. It works on any grid, including one whose texts go
// backwards.
std::vector<long long> windowCountsOneByOne(DbDeals& db, const std::vector<std::string>& edge) {
    std::vector<long long> counts(kWindows, 0);
    for (int i = 0; i < kWindows; ++i)
        counts[i] = db.getInt("SELECT count(*) FROM answcn WHERE dtdate>? AND dtdate<=?;", "count(*)",
                                   {edge[i + kSlicesPerWindow], edge[i]});
    return counts;
}

}  // namespace

float CountScore(DbDeals& db, LearningSession& s) {
    // No sentences gives 0, which also keeps n out of a division by zero.
    if (s.iItemN == 0) return 0.0f;
    const float n = static_cast<float>(s.iItemN);
    auto& copy = s.queue;
    // With load false the copy is used only when it already holds the sentences; otherwise the
    // sums come from SQL.
    if (copy.sentences(db, false)) {
        float r = 0, v = 0;
        long long t = 0;
        bool anyR = false, anyT = false, anyV = false;
        copy.scoreSums(r, anyR, t, anyT, v, anyV);
        const float sR = anyR ? r : 0.0f;
        const float sV = anyV ? v : 0.0f;
        // The score is the mean of three averages: rgansw, irng_2 ÷ 9 and rv_rtn. For example n =
        // 100, rgansw sum 50, irng_2 sum 450 and rv_rtn sum 30 give (0.5 + 0.5 + 0.3) / 3 ≈ 0.433.
        // Both branches take t/9 as an integer division, so their results agree.
        return (sR / n) / 3 + (t / 9 / n) / 3 + (sV / n) / 3;
    }
    DbRows rows;
    db.exec("SELECT sum(rgansw), sum(irng_2), sum(rv_rtn) FROM items2;", &rows);
    if (rows.empty()) return 0.0f;
    const DbRow& r = rows.front();
    const float sR = static_cast<float>(columnDouble(r, "sum(rgansw)"));
    const long long sT = columnInt(r, "sum(irng_2)");
    const float sV = static_cast<float>(columnDouble(r, "sum(rv_rtn)"));
    return (sR / n) / 3 + (sT / 9 / n) / 3 + (sV / n) / 3;
}

float answersPerDay(DbDeals& db, LearningSession& s, time_t now) {
    // The sources are tried from the cheapest down: the in-memory copy, then one sliced statement,
    // then 320 statements.
    const std::vector<std::string> edge = gridEdges(now);
    std::vector<long long> counts = windowCountsFromCopy(db, s.queue, edge);
    if (counts.empty()) counts = windowCountsBySlices(db, edge);
    if (counts.empty()) counts = windowCountsOneByOne(db, edge);
    float weighted = 0.0f;
    float weights = 0.0f;
    for (int i = 0; i < kWindows; ++i) {
        // Each window holds 7 days of answers, so dividing by 7 gives answers per day.
        const float a = static_cast<float>(counts[i]) / 7;
        const float o = 11.6f + 0.125f * i;
        // The weight o²·e^(−o/6) peaks at o = 12, near window 3. It falls from about 19.5 at
        // window 0 (o = 11.6) to about 0.5 at window 319 (o ≈ 51.5), so recent weeks count about
        // 40 times as much as the oldest.
        const float w = o * o * std::exp(-o / 6);
        weighted += a * w;
        weights += w;
    }
    // Every weight is positive, so the sum of weights is never zero.
    return weighted / weights;
}

bool writeHistoryRow(DbDeals& db, time_t now, float rating, int itemN, float perDay) {
    // The values are formatted into the statement text, with the rating and the rate kept to 5
    // decimals.
    return db.exec(cFormat("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values('%.5f', %i, '%s', '%.5f');",
                           rating, itemN, dateTimeText(now).c_str(), perDay));
}

ELAnswPnt historyPoint(time_t now, float rating, int itemN, float perDay) {
    ELAnswPnt p;
    p.dRating = rating;
    p.iSentN = itemN;
    // The time becomes days since the epoch, with a fraction.
    p.dDay = static_cast<double>(now) / 86400.0;
    p.dAnsPerDay = perDay;
    return p;
}

bool addHistoryPoint(DbDeals& db, LearningSession& s, time_t now, float rating, int itemN, float perDay) {
    // The in-memory point is added only after the row is written.
    if (!writeHistoryRow(db, now, rating, itemN, perDay)) return false;
    s.vcAnswPn.push_back(historyPoint(now, rating, itemN, perDay));
    return true;
}

// Fits y = A·x + B by least squares. It returns false for fewer than 2 points or when every x is
// equal, which makes d zero.
bool DoCalcAB(int count, const double* x, const double* y, double& A, double& B) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < count; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    const double d = count * sxx - sx * sx;
    if (count < 2 || d == 0.0) return false;
    A = (count * sxy - sx * sy) / d;
    B = (sxx * sy - sx * sxy) / d;
    return true;
}

double CountDaysLeft(LearningSession& s) {
    const std::vector<ELAnswPnt>& vcAnswPn = s.vcAnswPn;
    const bool bByDate = s.bByDate;
    const int n = static_cast<int>(vcAnswPn.size());
    // An empty history gives −1, meaning no estimate.
    if (n == 0) return -1.0;
    // x counts days from the start of the first point's day.
    const double first = std::trunc(vcAnswPn.front().dDay);
    // Point 0 is always left out, and at most the last 39999 points are used. For n = 50000,
    // indices 49999 down to 10001 are used. For n = 1 nothing is used, the fit fails and the
    // result is −1.
    const int lowest = n - 39999 > 1 ? n - 39999 : 1;
    std::vector<double> xs, ys;
    xs.reserve(static_cast<size_t>(n));
    ys.reserve(static_cast<size_t>(n));
    for (int i = n - 1; i >= lowest; --i) {
        xs.push_back(bByDate ? vcAnswPn[i].dDay - first : static_cast<double>(i));
        ys.push_back(vcAnswPn[i].dRating);
    }
    double a = 0, b = 0;
    if (!DoCalcAB(static_cast<int>(xs.size()), xs.data(), ys.data(), a, b)) return -1.0;
    // The fitted line is kept in the session.
    s.dGrphA = a;
    s.dGrphB = b;
    // t is the x at which the fitted rating reaches 90.
    const double t = (90 - b) / a;
    // What is left is t minus where the learner stands now: the last point's day, or the point
    // count n.
    return bByDate ? t - (vcAnswPn.back().dDay - first) : t - n;
}

std::string ratingLabelAfterAnswer(const LearningSession& s, float rating, double daysLeft) {
    // In debug mode the label adds the days left and the change from the previous estimate, with
    // one more decimal when counting by date.
    if (s.fDayToAimPrev > 0 && bDebug)
        return cFormat(s.bByDate ? "%.4f %.1f %.4f" : "%.4f %.1f %.3f", rating, daysLeft, s.fDayToAimPrev - daysLeft);
    return cFormat("%.4f", rating);
}

std::string ratingLabelPlain(float rating, double daysLeft) {
    if (bDebug) return cFormat("%.4f %.1f", rating, daysLeft);
    return cFormat("%.4f", rating);
}
