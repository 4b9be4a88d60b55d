#pragma once
// The learner's own changes to a sentence's texts (items2): the Edit page's
// three texts and the comments window's translation or comment. The texts
// come in their stored form (AdjustString) and go in as bound values.
#include <optional>
#include <string>

class DbDeals;

// strbef, stract and straft of sentence id, and in one transaction the copies
// of its old text that the sentences before and after it in its module hold
// as their context (straft, strbef); false, with nothing changed, when a
// statement failed.
bool saveSentenceTexts(DbDeals& db, long long id, const std::string& before, const std::string& text,
                       const std::string& after);
// strtrn of sentence id, with the time of the edit (dtedit).
bool saveSentenceComment(DbDeals& db, long long id, const std::string& comment, const std::string& editTime);
// The sentences of module that come before sentence id: the sentence's number
// within its module, which the site knows it by. 0 without a module.
int sentencesBefore(DbDeals& db, std::optional<long long> module, long long id);
