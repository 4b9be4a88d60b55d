// Start-up housekeeping of the study database: trimming the score history,
// switching off modules whose recording is gone, adding the columns that
// databases of older versions lack. Also reading the score history.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // One commit for all, not one disk sync per module.
    Transaction tx(*this, Transaction::Deferred);
    for (long long id : gone) exec("UPDATE sounds SET isigns=0 WHERE ididnt=?", nullptr, {id});
    tx.commit();
}

void DbDeals::dbMaintenance(int maxTimesPuzzle) {
    DbRows cols;
    exec("pragma table_info(items2);", &cols);
    bool hasRgansw = false, hasRvRtn = false, hasIgrcrd = false, hasDtedit = false;
    for (DbRow& c : cols) {
        const std::string& n = c["name"];
        hasRgansw |= n == "rgansw";
        hasRvRtn |= n == "rv_rtn";
        hasIgrcrd |= n == "igrcrd";
        hasDtedit |= n == "dtedit";
    }
    // A failing statement of a block shows its box and the block goes on;
    // the block's commit keeps what succeeded.
    if (!hasRgansw) {
        Transaction tx(*this, Transaction::Exclusive);
        exec("alter table items2 add column rgansw real;");
        const double perAnswer = maxTimesPuzzle > 0 ? 100.0 / maxTimesPuzzle : 100.0;
        exec(cFormat("update items2 set rgansw=min(100.0, igansw*%f);", perAnswer));
        tx.commit();
    }
    if (!hasRvRtn) {
        Transaction tx(*this, Transaction::Exclusive);
        exec("alter table items2 add column iv_ord integer;");
        exec("alter table items2 add column rv_rtn real;");
        exec("update items2 set iv_ord=0;");
        exec("update items2 set rv_rtn=0.0;");
        tx.commit();
    }
    if (!hasIgrcrd) {
        Transaction tx(*this, Transaction::Exclusive);
        exec("alter table items2 add column igrcrd integer;");
        exec("update items2 set igrcrd=0;");
        tx.commit();
    }
    if (!hasDtedit) {
        const std::string sql = "update items2 set dtedit='" + nowDateTimeText() + "';";
        Transaction tx(*this, Transaction::Exclusive);
        exec("alter table items2 add column dtedit datetime;");
        exec(sql);
        tx.commit();
    }
}

void DbDeals::getAnswers(std::vector<ELAnswPnt>* points) {
    if (!points) return;
    points->clear();
    auto decimal = [](const char* v) {
        std::string s(v);
        for (char& c : s)
            if (c == ',') c = '.';
        return cToDouble(s.c_str());
    };
    exec("SELECT * FROM answcn;", [&](int n, const char* const* names, const char* const* values) {
        ELAnswPnt p;
        for (int i = 0; i < n; ++i) {
            const char* v = values[i];
            if (!v) continue;
            if (std::strcmp(names[i], "glrang") == 0) p.dRating = decimal(v);
            else if (std::strcmp(names[i], "glansn") == 0) p.dAnsPerDay = decimal(v);
            else if (std::strcmp(names[i], "dtdate") == 0) p.dDay = static_cast<double>(GetTimeFromChar(v)) / 24 / 60 / 60;
            else if (std::strcmp(names[i], "isentn") == 0) p.iSentN = std::atoi(v);
        }
        points->push_back(p);
    });
}
