// Start-up housekeeping of the study database: trimming the score history,
// switching off modules whose recording is gone, adding the columns that
// databases of older versions lack. Also reading the score history.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "db/dbdeals.h"
#include "text/datetime.h"
#include "text/files.h"
#include "text/numbers.h"

void DbDeals::clearAnswers() {
    if (getInt("SELECT count(*) FROM answcn;", "count(*)") <= 40500) return;
    DbRows rows;
    exec("SELECT dtdate FROM answcn ORDER BY dtdate DESC LIMIT 40000,1;", &rows);
    if (rows.empty()) return;
    exec("DELETE FROM answcn WHERE dtdate<?;", nullptr, {rows.front()["dtdate"]});
    exec("VACUUM");
}

void DbDeals::checkSoundFiles() {
    DbRows rows;
    exec("SELECT * FROM sounds;", &rows);
    std::vector<long long> gone;
    for (DbRow& row : rows) {
        const std::string path = "Data/" + row["sfname"];
        // A recording that is a pipe or a device counts as gone (opening a pipe would wait).
        if (FILE* f = fopenRegularFile(path)) {
            std::fclose(f);
            continue;
        }
        if (row["isigns"] != "0") gone.push_back(std::atoll(row["ididnt"].c_str()));
    }
    if (gone.empty()) return;
    // One commit for all, not one disk sync per module. All or none: a mark
    // that did not go in is made again at the next start, and until then the
    // loader finds the recording missing all the same.
    const unsigned long failuresBefore = m_failures;
    Transaction tx(*this, Transaction::Deferred);
    for (long long id : gone)
        if (!exec("UPDATE sounds SET isigns=0 WHERE ididnt=?", nullptr, {id})) return;
    if (m_failures == failuresBefore) tx.commit();
}

bool DbDeals::dbMaintenance(int maxTimesPuzzle) {
    DbRows cols;
    if (!exec("pragma table_info(items2);", &cols)) return false;
    bool hasRgansw = false, hasRvRtn = false, hasIgrcrd = false, hasDtedit = false;
    for (DbRow& c : cols) {
        const std::string& n = c["name"];
        hasRgansw |= n == "rgansw";
        hasRvRtn |= n == "rv_rtn";
        hasIgrcrd |= n == "igrcrd";
        hasDtedit |= n == "dtedit";
    }
    // Each block goes in whole or not at all: a column added without its
    // values would be taken as done by the next start.
    const auto block = [this](std::initializer_list<std::string> statements) {
        const unsigned long failuresBefore = m_failures;
        Transaction tx(*this, Transaction::Exclusive);
        if (m_failures != failuresBefore) return false;  // it could not begin
        for (const std::string& sql : statements)
            if (!exec(sql)) return false;
        return m_failures == failuresBefore && tx.commit();
    };
    const double perAnswer = maxTimesPuzzle > 0 ? 100.0 / maxTimesPuzzle : 100.0;
    if (!hasRgansw &&
        !block({"alter table items2 add column rgansw real;",
                cFormat("update items2 set rgansw=min(100.0, igansw*%f);", perAnswer)}))
        return false;
    if (!hasRvRtn && !block({"alter table items2 add column iv_ord integer;", "alter table items2 add column rv_rtn real;",
                             "update items2 set iv_ord=0;", "update items2 set rv_rtn=0.0;"}))
        return false;
    if (!hasIgrcrd && !block({"alter table items2 add column igrcrd integer;", "update items2 set igrcrd=0;"}))
        return false;
    if (!hasDtedit && !block({"alter table items2 add column dtedit datetime;",
                              "update items2 set dtedit='" + nowDateTimeText() + "';"}))
        return false;
    return true;
}

namespace {

// A stored decimal, written with a comma by some versions under some locales.
// The plain ones (all there is, in practice) are read by from_chars, which
// rounds as strtod does at a fraction of the cost; the rest by strtod.
double storedDecimal(const char* v) {
    const char* end = v + std::strlen(v);
    double d = 0;
    const auto [stop, ec] = std::from_chars(v, end, d);
    if (ec == std::errc() && stop == end) return d;
    if (!std::strchr(v, ',')) return cToDouble(v);
    std::string s(v);
    for (char& c : s)
        if (c == ',') c = '.';
    return cToDouble(s.c_str());
}

}  // namespace

void DbDeals::getAnswers(std::vector<ELAnswPnt>* points) {
    if (!points) return;
    points->clear();
    // The columns are found by name once (every row has the same): a table
    // of an older shape may lack one or order them otherwise.
    enum { kRating, kPerDay, kDate, kSentences, kKinds };
    static const char* const kNames[kKinds] = {"glrang", "glansn", "dtdate", "isentn"};
    std::vector<int> kindOf;
    StoredTimeReader times;
    exec("SELECT * FROM answcn;", [&](int n, const char* const* names, const char* const* values) {
        if (kindOf.empty()) {
            kindOf.assign(n, kKinds);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < kKinds; ++k)
                    if (std::strcmp(names[i], kNames[k]) == 0) kindOf[i] = k;
        }
        ELAnswPnt p;
        for (int i = 0; i < n; ++i) {
            const char* v = values[i];
            if (!v) continue;
            switch (kindOf[i]) {
            case kRating: p.dRating = storedDecimal(v); break;
            case kPerDay: p.dAnsPerDay = storedDecimal(v); break;
            case kDate: p.dDay = static_cast<double>(times.read(v)) / 24 / 60 / 60; break;
            case kSentences: p.iSentN = std::atoi(v); break;
            default: break;
            }
        }
        points->push_back(p);
    });
}
