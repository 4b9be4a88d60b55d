// Start-up housekeeping of the study database: trimming the score history,
// switching off modules whose recording is gone, adding the columns that
// databases of older versions lack. Also reading the score history.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/dbdeals.h"
#include "text/efunctions.h"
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
    for (DbRow& row : rows) {
        const std::string path = "Data/" + row["sfname"];
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            continue;
        }
        exec("UPDATE sounds SET isigns=0 WHERE ididnt=?", nullptr, {std::atoll(row["ididnt"].c_str())});
    }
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
    if (!hasRgansw) {
        exec("BEGIN EXCLUSIVE TRANSACTION;");
        exec("alter table items2 add column rgansw real;");
        const double perAnswer = maxTimesPuzzle > 0 ? 100.0 / maxTimesPuzzle : 100.0;
        exec(cFormat("update items2 set rgansw=min(100.0, igansw*%f);", perAnswer));
        exec("END TRANSACTION;");
    }
    if (!hasRvRtn) {
        exec("BEGIN EXCLUSIVE TRANSACTION;");
        exec("alter table items2 add column iv_ord integer;");
        exec("alter table items2 add column rv_rtn real;");
        exec("update items2 set iv_ord=0;");
        exec("update items2 set rv_rtn=0.0;");
        exec("END TRANSACTION;");
    }
    if (!hasIgrcrd) {
        exec("BEGIN EXCLUSIVE TRANSACTION;");
        exec("alter table items2 add column igrcrd integer;");
        exec("update items2 set igrcrd=0;");
        exec("END TRANSACTION;");
    }
    if (!hasDtedit) {
        const std::string sql = "update items2 set dtedit='" + nowDateTimeText() + "';";
        exec("BEGIN EXCLUSIVE TRANSACTION;");
        exec("alter table items2 add column dtedit datetime;");
        exec(sql);
        exec("END TRANSACTION;");
    }
}

void DbDeals::getAnswers(std::vector<ELAnswPnt>* points) {
    if (!points) return;
    points->clear();
    DbRows rows;
    exec("SELECT * FROM answcn;", &rows);
    points->reserve(rows.size());
    for (DbRow& row : rows) {
        ELAnswPnt p;
        auto value = [&row](const char* col) -> const std::string* {
            auto it = row.find(col);
            return it == row.end() || it->second == "null" ? nullptr : &it->second;
        };
        auto decimal = [](std::string s) {
            for (char& c : s)
                if (c == ',') c = '.';
            return cToDouble(s.c_str());
        };
        if (auto v = value("glrang")) p.dRating = decimal(*v);
        if (auto v = value("glansn")) p.dAnsPerDay = decimal(*v);
        if (auto v = value("dtdate")) p.dDay = static_cast<double>(GetTimeFromChar(v->c_str())) / 24 / 60 / 60;
        if (auto v = value("isentn")) p.iSentN = static_cast<int16_t>(std::atoi(v->c_str()));
        points->push_back(p);
    }
}
