/*
 * Builds a synthetic study database the same way on every run: a seeded generator drives the
 * vocabulary, the sentences and the progress values, and BatchInsert packs rows into multi-row
 * INSERT statements. makeBigDb deletes any old file and swaps in a message handler that keeps the
 * first database error. It then writes modules, sentences, score history and word statistics
 * inside one exclusive transaction and restores the previous handler. Each step is skipped once ok
 * turns false, so the first failure's text reaches info->error. The word counts gathered while
 * sentences are made feed the word statistics written last, so that order must stay.
 */
#include "common/bigdb.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "text/datetime.h"
#include "text/message.h"
#include "text/numbers.h"

namespace {

// A small fixed generator, so the rows are the same on every machine.
struct Rng {
    uint64_t s;
    // The seed is mixed before use, so seed 0 still starts from a nonzero state of 1.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Advances s by a fixed step and scrambles the result with shifts and multiplies, so one seed
    // always yields the same sequence.
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n-1, and 0 for n <= 0 rather than taking a remainder by zero.
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint64_t>(n)) : 0; }
    // A fraction from 0 up to below 1, taken from the upper 53 bits of next().
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

const char* const kSyllables[] = {"ba", "be", "bo", "ca", "ce", "da", "de", "di", "fa", "fo", "ga", "ge", "ha", "he",
                                  "jo", "ka", "ki", "la", "le", "li", "lo", "ma", "me", "mi", "mo", "na", "ne", "no",
                                  "pa", "pe", "po", "ra", "re", "ri", "ro", "sa", "se", "si", "so", "ta", "te", "ti",
                                  "to", "va", "ve", "wa", "we", "ya", "za", "zo"};
constexpr int kSyllableN = sizeof(kSyllables) / sizeof(kSyllables[0]);
const char* const kCyrillic[] = {"\xD0\xB4\xD0\xBE\xD0\xBC", "\xD0\xBA\xD0\xBE\xD1\x82", "\xD0\xBC\xD0\xB8\xD1\x80",
                                 "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE", "\xD0\xB2\xD0\xBE\xD0\xB4\xD0\xB0",
                                 "\xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8C", "\xD0\xBD\xD0\xBE\xD1\x87\xD1\x8C",
                                 "\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4", "\xD0\xBB\xD0\xB5\xD1\x81",
                                 "\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0"};
constexpr int kCyrillicN = sizeof(kCyrillic) / sizeof(kCyrillic[0]);

// Word w of the vocabulary: a few syllables, different for every w.
std::string vocabularyWord(int w) {
    std::string s;
    int v = w;
    do {
        s += kSyllables[v % kSyllableN];
        v /= kSyllableN;
    } while (v > 0);
    if (s.size() < 4) s += "n";
    return s;
}

// Word frequencies fall off like natural text: low word numbers are common.
int pickWord(Rng& rng, int words) {
    const double u = rng.unit();
    // pow(words, u) lies in [1, words), so the index lies in [0, words-1) and min only guards
    // rounding; with words=20000, u=0.5 gives 141-1=140.
    return std::min(words - 1, static_cast<int>(std::pow(static_cast<double>(words), u)) - 1);
}

std::string makeSentence(Rng& rng, const std::vector<std::string>& vocab, std::vector<int>& counts) {
    // Sentences have 6 to 14 words, and each word's count is raised so wrdstt.icount matches its
    // occurrences.
    const int n = 6 + rng.below(9);
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int w = pickWord(rng, static_cast<int>(vocab.size()));
        ++counts[w];
        std::string word = vocab[w];
        // Capitalises by shifting the first ASCII letter, which assumes the word starts with a
        // lowercase letter, as every syllable does.
        if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (i) s += ' ';
        s += word;
    }
    s += rng.below(5) == 0 ? "?" : ".";
    return s;
}

std::string makeTranslation(Rng& rng) {
    // Translations have 4 to 10 words from kCyrillic and end with a full stop.
    const int n = 4 + rng.below(7);
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kCyrillic[rng.below(kCyrillicN)];
    }
    return s + ".";
}

// Inserts rows in statements of many rows each: one statement per row would
// spend most of the time preparing it.
class BatchInsert {
public:
    // m_row is "(?,...,?)" with one placeholder per column; each row passed to add must carry
    // exactly that many values.
    BatchInsert(DbDeals& db, std::string head, int columns, int rowsPerStatement)
        : m_db(db), m_head(std::move(head)), m_columns(columns), m_perStatement(rowsPerStatement) {
        m_row = "(";
        for (int i = 0; i < columns; ++i) m_row += i ? ",?" : "?";
        m_row += ")";
    }
    bool add(DbArgs row) {
        for (DbValue& v : row) m_args.push_back(std::move(v));
        // Flushes on its own when perStatement rows are pending; the caller must flush once more
        // for the remainder.
        if (++m_pending == m_perStatement) return flush();
        return true;
    }
    bool flush() {
        if (m_pending == 0) return true;
        std::string sql = m_head;
        for (int i = 0; i < m_pending; ++i) {
            if (i) sql += ',';
            sql += m_row;
        }
        sql += ';';
        const bool ok = m_db.exec(sql, nullptr, m_args);
        // Arguments and count are reset even when exec fails, and the failure is returned.
        m_args.clear();
        m_pending = 0;
        return ok;
    }

private:
    DbDeals& m_db;
    std::string m_head, m_row;
    int m_columns, m_perStatement;
    int m_pending = 0;
    DbArgs m_args;
};

long long intervalSeconds(double p) {
    // Maps a rating p of 0..100 exponentially onto 0..37 days: p=0 gives 0, p=100 gives 3,196,800
    // s, and p=50 gives about 174,800 s, roughly two days.
    return static_cast<long long>((std::exp(5.7 * p / 100) - 1.0) / (std::exp(5.7) - 1.0) * 37.0 * 86400.0);
}

}  // namespace

bool makeBigDb(const std::string& path, const BigDbShape& shape, BigDbInfo* info) {
    BigDbInfo local;
    // info is optional; a local absorbs the results when it is null, and the reset clears stale
    // fields.
    BigDbInfo& out = info ? *info : local;
    out = BigDbInfo{};
    const auto started = std::chrono::steady_clock::now();
    const time_t now = shape.now ? shape.now : std::time(nullptr);

    std::error_code ec;
    std::filesystem::remove(path, ec);
    // The error_code overloads make a missing file no error; the leftover journal goes too, so it
    // is not applied to the new file.
    std::filesystem::remove(path + "-journal", ec);

    std::string firstError;
    MessageHandler previous = setMessageHandler([&firstError](const std::string& text, const std::string&, MsgKind) {
        if (firstError.empty()) firstError = text;
    });
    DbDeals db;
    bool ok = db.openDB(path);
    // A failed open replaces whatever the handler caught with the open error.
    if (!ok) firstError = "cannot open " + path + ": " + db.lastOpenError();

    Rng rng(shape.seed);
    // At least one word, so pickWord and vocab never work on an empty range.
    const int words = std::max(1, shape.words);
    std::vector<std::string> vocab(words);
    for (int w = 0; w < words; ++w) vocab[w] = vocabularyWord(w);
    std::vector<int> wordCounts(words, 0);

    if (ok) ok = db.exec("BEGIN EXCLUSIVE TRANSACTION;");

    // Modules, oldest first; the untouched newest ones include the switched-off.
    const int modules = std::max(0, shape.modules);
    // Imports are dated historyDays+30 days back, before any history; untouched sentences carry a
    // time 910 s earlier still.
    const std::string importText = dateTimeText(now - 86400LL * (shape.historyDays + 30));
    const std::string importMinus = dateTimeText(now - 86400LL * (shape.historyDays + 30) - 910);
    for (int m = 0; ok && m < modules; ++m) {
        // The last switchedOffModules modules get isigns 0; if that count is at least modules,
        // every module is off.
        const bool off = m >= modules - shape.switchedOffModules;
        ok = db.exec("INSERT INTO sounds (isigns, icodes, sfname) values (?, ?, ?);", nullptr,
                     {static_cast<long long>(off ? 0 : 1), static_cast<long long>(m + 1 + 10000),
                      cFormat("module%03d.mp3", m + 1)});
    }

    // Sentences. Each module's new sentences share one place, below the ones
    // imported before (as an import does); worked sentences carry the ratings,
    // places and dates that months of answers leave behind.
    BatchInsert items(db,
                      "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, rgansw, dtansw, "
                      "dtansn, iplace, isntbf, isntaf, iv_ord, rv_rtn, igrcrd, strbef, stract, straft, strtrn, strind, "
                      "ipicnm, ipic_1, ipic_2, ipic_3, ipic_4, ipic_5, dtedit) values ",
                      29, 30);
    const int perModule = std::max(0, shape.sentencesPerModule);
    const int total = modules * perModule;
    // Index runs module by module, so index < worked selects exactly the sentences of the first
    // min(modules, workedModules) modules.
    const int worked = std::min(modules, shape.workedModules) * perModule;
    for (int m = 0; ok && m < modules; ++m) {
        std::vector<std::string> lines(perModule);
        for (std::string& l : lines) l = makeSentence(rng, vocab, wordCounts);
        // Each sentence's sound span starts where the previous one ended, with lengths of 2 to 5
        // times 11025.
        long long pos = 11025;
        for (int j = 0; ok && j < perModule; ++j) {
            const int index = m * perModule + j;
            const long long len = 11025LL * (2 + rng.below(4));
            long long irng2 = 0, iaansw = 0, igansw = 0, ivord = 0, igrcrd = 0;
            double rgansw = 0.0, rvrtn = 0.0;
            std::string dtansw = importMinus, dtansn = importMinus, strind = "0";
            // Untouched sentences sit at negative places, lower for later modules: module 0 at
            // -11, module 3 at -41.
            long long iplace = -11 - 10LL * m;
            if (index < worked) {
                // Older sentences are further along.
                const double age = 1.0 - static_cast<double>(index) / std::max(1, worked);
                // With age 1 and a random 0 this gives int(7.5)-1=6; the clamp keeps the result
                // within 0..7.
                igansw = std::clamp(static_cast<int>(age * 7.5 + rng.below(3)) - 1, 0, 7);
                rgansw = std::min(100.0, igansw * 100.0 / 7);
                // Passing the rating through "%f" and back keeps only the six decimals that format
                // writes.
                rgansw = cToDouble(cFormat("%f", rgansw).c_str());
                iaansw = igansw + rng.below(3);
                // One in six gets 8; otherwise fully answered sentences get 10..900 and the rest
                // 10.
                irng2 = rng.below(6) == 0 ? 8 : (igansw >= 7 ? 10 + rng.below(891) : 10);
                ivord = 1 + rng.below(400);
                if (igansw >= 7 && rng.below(3) == 0) {
                    igrcrd = 1 + rng.below(8);
                    rvrtn = std::min(100.0, igrcrd * 100.0 / 8);
                }
                // Answer times fall within historyDays before now and at least 1000 s back.
                const time_t answered = now - static_cast<time_t>(rng.unit() * shape.historyDays * 86400.0) - 1000;
                dtansw = dateTimeText(answered);
                dtansn = dateTimeText(answered + intervalSeconds(rgansw));
                // The place scales the rating onto 0..total, plus up to 499 of jitter.
                iplace = static_cast<long long>(rgansw * total / 100.0) + rng.below(500);
                if (igansw > 0) strind = "0 0 1 " + std::to_string(rng.below(5)) + " ";
            }
            ok = items.add({static_cast<long long>(m + 1), pos, pos + len, 1LL, 0LL, irng2, iaansw, igansw, rgansw, dtansw,
                            dtansn, iplace, -1LL, -1LL, ivord, rvrtn, igrcrd, j ? lines[j - 1] : std::string(), lines[j],
                            j + 1 < perModule ? lines[j + 1] : std::string(), makeTranslation(rng), strind, 0LL, 0LL, 0LL,
                            0LL, 0LL, 0LL, importText});
            pos += len;
        }
    }
    if (ok) ok = items.flush();

    // The score history: answers spread over the days, busier lately, the
    // score climbing towards today's.
    BatchInsert history(db, "INSERT INTO answcn (glrang, isentn, dtdate, glansn) values ", 4, 200);
    const int historyRows = std::max(0, shape.historyRows);
    const double span = 86400.0 * shape.historyDays;
    for (int i = 0; ok && i < historyRows; ++i) {
        // Because of sqrt, the first quarter of rows spans the older half of the period, so rows
        // crowd towards now; scores climb from 2 to 11 with a small wobble.
        const double f = (i + 0.5) / historyRows;
        const time_t at = now - 600 - static_cast<time_t>(span * (1.0 - std::sqrt(f)));
        const double score = 2.0 + 9.0 * f + 0.05 * std::sin(i * 0.37);
        ok = history.add({cFormat("%.5f", score), static_cast<long long>(total), dateTimeText(at),
                          cFormat("%.5f", 150.0 + 80.0 * f)});
    }
    if (ok) ok = history.flush();

    BatchInsert stats(db, "INSERT INTO wrdstt (icount, ianswr, istate, twordd) values ", 4, 200);
    for (int w = 0; ok && w < words; ++w) {
        // Three words in four are marked, with istate 1 and up to 19 answers.
        const bool marked = rng.below(4) != 0;
        ok = stats.add({static_cast<long long>(wordCounts[w]), static_cast<long long>(marked ? rng.below(20) : 0),
                        static_cast<long long>(marked ? 1 : 0), vocab[w]});
    }
    if (ok) ok = stats.flush();

    if (ok) ok = db.exec("END TRANSACTION;");
    db.closeDB();
    setMessageHandler(previous);

    // The error text is returned even on success if any message arrived; the counts are filled
    // only on success.
    out.error = firstError;
    if (ok) {
        out.modules = modules;
        out.sentences = total;
        out.historyRows = historyRows;
        out.words = words;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return ok;
}
