/*
 * Turns items2 result rows into typed SentenceRow fields by column name. kColumns pairs each
 * column name with one member pointer of the matching type. setColumns looks up each result column
 * there and converts its text by that type. readSentence and forEachSentence run their SQL through
 * DbDeals::exec and feed each row to setColumns. A result column missing from kColumns is ignored,
 * and a field missing from the result keeps its default.
 */
#include "db/sentencerow.h"

#include <cstdlib>
#include <cstring>

#include "db/dbdeals.h"
#include "text/codepage.h"
#include "text/numbers.h"

namespace {

// Where each column goes: one of the member pointers is set.
struct Column {
    const char* name;
    int SentenceRow::* i = nullptr;
    long long SentenceRow::* l = nullptr;
    double SentenceRow::* d = nullptr;
    std::string SentenceRow::* s = nullptr;
    bool stored = false;  // a stored text: UTF-8 and apostrophes back
    std::optional<long long> SentenceRow::* module = nullptr;
};

// Aggregate initialisation is positional: each overload fills only the slot of its own type, so
// these braces must follow Column's field order.
Column col(const char* n, int SentenceRow::* m) { return {n, m}; }
Column col(const char* n, long long SentenceRow::* m) { return {n, nullptr, m}; }
Column col(const char* n, double SentenceRow::* m) { return {n, nullptr, nullptr, m}; }
Column col(const char* n, std::string SentenceRow::* m, bool stored = false) {
    return {n, nullptr, nullptr, nullptr, m, stored};
}
Column col(const char* n, std::optional<long long> SentenceRow::* m) {
    return {n, nullptr, nullptr, nullptr, nullptr, false, m};
}

using R = SentenceRow;
// The four stored texts are marked true. dtansw, dtansn, strind and dtedit are taken as they are.
const Column kColumns[] = {
    col("ididnt", &R::ididnt), col("isound", &R::isound), col("isndbg", &R::isndbg), col("isndfn", &R::isndfn),
    col("isigns", &R::isigns), col("irange", &R::irange), col("irng_2", &R::irng_2), col("iaansw", &R::iaansw),
    col("igansw", &R::igansw), col("dtansw", &R::dtansw), col("dtansn", &R::dtansn), col("iplace", &R::iplace),
    col("isntbf", &R::isntbf), col("isntaf", &R::isntaf), col("strbef", &R::strbef, true),
    col("stract", &R::stract, true), col("straft", &R::straft, true), col("strtrn", &R::strtrn, true),
    col("strind", &R::strind), col("ipicnm", &R::ipicnm), col("ipic_1", &R::ipic_1), col("ipic_2", &R::ipic_2),
    col("ipic_3", &R::ipic_3), col("ipic_4", &R::ipic_4), col("ipic_5", &R::ipic_5), col("rgansw", &R::rgansw),
    col("iv_ord", &R::iv_ord), col("rv_rtn", &R::rv_rtn), col("igrcrd", &R::igrcrd), col("dtedit", &R::dtedit),
};

// A module id that is NULL or no integer names no module.
std::optional<long long> moduleId(const char* v) {
    // The empty string is caught here, because strtoll would read it as 0 with end already at the
    // terminator.
    if (!v || !*v) return std::nullopt;
    char* end = nullptr;
    const long long id = std::strtoll(v, &end, 10);
    // Trailing characters such as "12a" leave end on 'a', so the value names no module.
    if (*end) return std::nullopt;
    return id;
}

}  // namespace

void SentenceRow::setColumns(int n, const char* const* names, const char* const* values) {
    for (int k = 0; k < n; ++k) {
        const char* v = values[k];
        for (const Column& c : kColumns) {
            if (std::strcmp(c.name, names[k]) != 0) continue;
            // atoi and atoll give 0 for text that is not a number, so NULL and garbage read alike.
            if (c.i) this->*c.i = v ? std::atoi(v) : 0;
            else if (c.l) this->*c.l = v ? std::atoll(v) : 0;
            else if (c.d) this->*c.d = v ? cToDouble(v) : 0.0;
            else if (c.module) this->*c.module = moduleId(v);
            else if (c.s) this->*c.s = !v ? std::string("null") : c.stored ? cp1251toUtf8(v, false) : std::string(v);
            // The first entry with the name wins and the scan of kColumns stops.
            break;
        }
    }
}

bool DbDeals::readSentence(long long id, SentenceRow& row) {
    bool found = false;
    // The row is filled in a temporary, so the caller's row is untouched when no sentence has this
    // id.
    SentenceRow read;
    exec("SELECT * FROM items2 WHERE ididnt=?;", [&](int n, const char* const* names, const char* const* values) {
        // Only the first result row is used.
        if (found) return;
        read.setColumns(n, names, values);
        found = true;
    }, {id});
    if (found) row = std::move(read);
    return found;
}

bool DbDeals::forEachSentence(const char* sql, const std::function<void(const SentenceRow&)>& visit, const DbArgs& args) {
    return exec(sql, [&](int n, const char* const* names, const char* const* values) {
        // A fresh row for each result row keeps one sentence's fields from carrying into the next.
        SentenceRow row;
        row.setColumns(n, names, values);
        visit(row);
    }, args);
}
