#include "db/sentencetexts.h"

#include <algorithm>

#include "db/dbdeals.h"

bool saveSentenceTexts(DbDeals& db, long long id, const std::string& before, const std::string& text,
                       const std::string& after) {
    return db.exec("UPDATE items2 set strbef=?, stract=?, straft=? WHERE ididnt=?;", nullptr,
                   {before, text, after, id});
}

bool saveSentenceComment(DbDeals& db, long long id, const std::string& comment, const std::string& editTime) {
    return db.exec("UPDATE items2 SET dtedit=?,strtrn=? WHERE ididnt=?;", nullptr, {editTime, comment, id});
}

int sentencesBefore(DbDeals& db, std::optional<long long> module, long long id) {
    if (!module) return 0;
    return std::max(0, db.getInt("SELECT count(*) FROM items2 WHERE isound=? AND ididnt<?;", "count(*)", {*module, id}));
}
