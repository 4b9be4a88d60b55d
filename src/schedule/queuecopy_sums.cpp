// The score sums of the queue copy: added as SQLite adds them, and kept as
// running sums with a bound on their error so that most answers need no
// fresh addition of every row.
#include "schedule/queuecopy.h"

#include <cmath>

#include "text/numbers.h"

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
