#include "db/sentencetexts.h"

#include <algorithm>

#include "db/dbdeals.h"

bool saveSentenceTexts(DbDeals& db, long long id, const std::string& before, const std::string& text,
                       const std::string& after) {
    DbDeals::Transaction transaction(db, DbDeals::Transaction::Immediate);
    // The sentences next to it in its module keep a copy of its text as their
    // context: where they still hold the old text, they get the new one. The
    // copies are compared before the row itself changes.
    const bool done =
        db.exec("UPDATE items2 SET strbef=? WHERE ididnt=(SELECT min(n.ididnt) FROM items2 n, items2 s "
                "WHERE s.ididnt=? AND n.isound=s.isound AND n.ididnt>s.ididnt) "
                "AND strbef=(SELECT stract FROM items2 WHERE ididnt=?);",
                nullptr, {text, id, id}) &&
        db.exec("UPDATE items2 SET straft=? WHERE ididnt=(SELECT max(n.ididnt) FROM items2 n, items2 s "
                "WHERE s.ididnt=? AND n.isound=s.isound AND n.ididnt<s.ididnt) "
                "AND straft=(SELECT stract FROM items2 WHERE ididnt=?);",
                nullptr, {text, id, id}) &&
        db.exec("UPDATE items2 set strbef=?, stract=?, straft=? WHERE ididnt=?;", nullptr, {before, text, after, id});
    if (!done) {
        transaction.rollback();
        return false;
    }
    return transaction.commit();
}

bool saveSentenceComment(DbDeals& db, long long id, const std::string& comment, const std::string& editTime) {
    return db.exec("UPDATE items2 SET dtedit=?,strtrn=? WHERE ididnt=?;", nullptr, {editTime, comment, id});
}

int sentencesBefore(DbDeals& db, std::optional<long long> module, long long id) {
    if (!module) return 0;
    return std::max(0, db.getInt("SELECT count(*) FROM items2 WHERE isound=? AND ididnt<?;", "count(*)", {*module, id}));
}
