// The sample plug-in's dictionary reader: dictd files as both Debian
// dictionaries write them, plain and compressed; the word's endings; damaged
// files. Built with the address and undefined-behaviour sanitizers, so a read
// outside the bytes fails the test where it happens.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "common/testutil.h"
#include "dictd.h"
#include "fixtures/dictdfiles.h"
#include "popuptext.h"

// Turns off only the leak check of the address sanitizer; reads outside the bytes and the
// undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

using namespace zuvire;
using fx::DictPacking;
namespace fs = std::filesystem;

namespace {

// Gives each packing a readable label for SCOPED_TRACE, so a failing case names its packing; the
// final return covers a value outside the four listed.
std::string nameOf(DictPacking p) {
    switch (p) {
    case DictPacking::Plain: return "plain .dict";
    case DictPacking::DictzipStored: return "dictzip, stored chunks";
    case DictPacking::Dictzip: return "dictzip, deflated chunks";
    case DictPacking::Gzip: return "gzip without chunk table";
    }
    return "?";
}

// The four packings that FindsArticlesOfBothDictionariesInEveryPacking runs every case through.
const DictPacking kPackings[] = {DictPacking::Plain, DictPacking::DictzipStored, DictPacking::Dictzip,
                                 DictPacking::Gzip};

// Returns the text of the nth (0-based) article whose headword matches exactly, counting nth down
// on each match. E.g. textOf(mueller, "august", 1) skips the first "august" and returns the
// second. With fewer matches it returns "?", which then fails the comparison it feeds.
std::string textOf(const std::vector<fx::DictArticle>& all, const std::string& headword, int nth = 0) {
    for (const auto& a : all)
        if (a.headword == headword && nth-- == 0) return a.text;
    return "?";
}

// Keeps only the headwords, in the order lookUp returned them, so a test can compare which entries
// matched without their texts.
std::vector<std::string> headwords(const std::vector<Article>& found) {
    std::vector<std::string> v;
    for (const auto& a : found) v.push_back(a.headword);
    return v;
}

// Returns null when findDictionary finds nothing. When files are found but openDictionary fails,
// it records a non-fatal failure with openDictionary's reason and still returns null, so callers
// ASSERT on the result.
std::unique_ptr<Dictionary> openIn(const ScratchDir& dir, std::string* name = nullptr) {
    DictionaryFiles files;
    if (!findDictionary(dir.path().string(), files)) return nullptr;
    if (name) *name = files.name;
    std::string why;
    auto d = openDictionary(files, &why);
    EXPECT_TRUE(d) << why;
    return d;
}

}  // namespace

// Articles as both dictionaries write them, in every packing, with chunks so
// small that articles cross chunk boundaries; the same through the in-memory
// entry a fuzz target uses.
TEST(DictdReader, FindsArticlesOfBothDictionariesInEveryPacking) {
    // The expected texts come from these same fixture articles through textOf, so the expectations
    // follow whatever the fixture holds.
    const auto mueller = fx::muellerStyleArticles();
    const auto freedict = fx::freedictStyleArticles();
    struct Case {
        const char* file;
        const std::vector<fx::DictArticle>* articles;
        const char* word;
        std::vector<std::string> texts;
    };
    // "August" must give both "august" articles in file order, which also checks lower-casing.
    // "zebra" and "cat" are absent and must give an empty list, not a neighbouring article.
    const Case cases[] = {
        {"mueller7", &mueller, "apple", {textOf(mueller, "apple")}},
        {"mueller7", &mueller, "go", {textOf(mueller, "go")}},
        {"mueller7", &mueller, "August", {textOf(mueller, "august"), textOf(mueller, "august", 1)}},
        {"mueller7", &mueller, "want", {textOf(mueller, "want")}},  // the last article of the file
        {"mueller7", &mueller, "zebra", {}},
        {"freedict-eng-rus", &freedict, "dog", {textOf(freedict, "dog")}},
        {"freedict-eng-rus", &freedict, "east", {textOf(freedict, "east"), textOf(freedict, "east", 1)}},
        {"freedict-eng-rus", &freedict, "adams apple", {textOf(freedict, "adams apple")}},
        {"freedict-eng-rus", &freedict, "cat", {}},
    };
    // Every packing and case pair gets a fresh scratch folder, so the files of one case never
    // reach the next.
    for (const DictPacking packing : kPackings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(nameOf(packing) + ", " + c.file + ", " + c.word);
            ScratchDir dir("lx-dictd");
            fx::writeDictd(dir.path().string(), c.file, *c.articles, packing);
            std::string name;
            auto dict = openIn(dir, &name);
            ASSERT_TRUE(dict);
            EXPECT_EQ(name, c.file);
            std::vector<std::string> texts;
            for (const auto& a : dict->lookUp(c.word)) texts.push_back(a.text);
            EXPECT_EQ(texts, c.texts);

            // Plain packing writes .dict, every other packing .dict.dz. lookUpInBytes gets the
            // same index and data as strings, without file discovery, and must agree with lookUp.
            const std::string data = readFile(dir.file(std::string(c.file) + (packing == DictPacking::Plain ? ".dict" : ".dict.dz")));
            std::vector<std::string> fromBytes;
            for (const auto& a : lookUpInBytes(readFile(dir.file(std::string(c.file) + ".index")), data, c.word))
                fromBytes.push_back(a.text);
            EXPECT_EQ(fromBytes, c.texts);
        }
    }
}

// freedict alone is chosen; once mueller7 is written it wins; after mueller7's data is removed,
// the search falls back to freedict.
TEST(DictdReader, ChoosesMuellerThenFreeDict) {
    ScratchDir dir("lx-dictd");
    DictionaryFiles files;
    // An empty folder gives false.
    EXPECT_FALSE(findDictionary(dir.path().string(), files));
    fx::writeDictd(dir.path().string(), "freedict-eng-rus", fx::freedictStyleArticles(), DictPacking::Plain);
    ASSERT_TRUE(findDictionary(dir.path().string(), files));
    EXPECT_EQ(files.name, "freedict-eng-rus");
    EXPECT_EQ(files.dataPath, dir.file("freedict-eng-rus.dict"));
    fx::writeDictd(dir.path().string(), "mueller7", fx::muellerStyleArticles(), DictPacking::Dictzip);
    ASSERT_TRUE(findDictionary(dir.path().string(), files));
    EXPECT_EQ(files.name, "mueller7");
    EXPECT_EQ(files.indexPath, dir.file("mueller7.index"));
    EXPECT_EQ(files.dataPath, dir.file("mueller7.dict.dz"));
    // An index without its articles does not count.
    fs::remove(dir.file("mueller7.dict.dz"));
    ASSERT_TRUE(findDictionary(dir.path().string(), files));
    EXPECT_EQ(files.name, "freedict-eng-rus");
}

// The word as picked, lower-cased, then without simple endings; the decoys
// (us, hop, singe, new) show that the more likely word is tried first.
TEST(DictdReader, RemovesSimpleEndings) {
    ScratchDir dir("lx-dictd");
    fx::writeDictd(dir.path().string(), "mueller7", fx::muellerStyleArticles(), DictPacking::Dictzip);
    auto dict = openIn(dir);
    ASSERT_TRUE(dict);
    // Each pair is the word as picked and the headword expected; an empty expectation means no
    // article at all. "ss", "s" and "'s" show that an ending stripped down to nothing finds
    // nothing. "news" and "us" show that a word found as written is not shortened.
    const std::pair<const char*, const char*> cases[] = {
        {"apple", "apple"},   {"Apple", "apple"},     {"APPLES", "apple"},  {"apple's", "apple"},
        {"John's", "john"},   {"John’s", "john"},     {"boxes", "box"},     {"goes", "go"},
        {"stops", "stop"},    {"studies", "study"},   {"wanted", "want"},   {"used", "use"},
        {"hoped", "hope"},    {"stopped", "stop"},    {"studied", "study"}, {"making", "make"},
        {"hoping", "hope"},   {"hopping", "hop"},     {"singing", "sing"},  {"news", "news"},
        {"us", "us"},         {"ss", ""},             {"s", ""},            {"'s", ""},
        {"xyzzies", ""},      {"", ""},
        // Apostrophes as the program hands them over ('*'), typographic, plain.
        {"I*m", "i'm"},       {"Don*t", "don't"},     {"don’t", "don't"},   {"I'm", "i'm"},
        {"*", ""},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        const auto found = dict->lookUp(word);
        // *expected is the first character, and an empty expectation gives '\0', which selects the
        // no-match branch.
        if (*expected)
            EXPECT_EQ(headwords(found), std::vector<std::string>{expected});
        else
            EXPECT_TRUE(found.empty());
    }
}

// Numbers are base-64 digits A–Z, a–z, 0–9, +, /, most significant first, as the pairs show.
// "BQIX" is 1·64³ + 16·64² + 8·64 + 23 = 262144 + 65536 + 512 + 23 = 328215. v starts at 99, so a
// decode that never sets it would show.
TEST(DictdReader, DecodesDictdNumbers) {
    const std::pair<const char*, uint64_t> good[] = {
        {"A", 0}, {"B", 1}, {"a", 26}, {"0", 52}, {"+", 62}, {"/", 63}, {"BA", 64}, {"BQIX", 328215},
    };
    for (const auto& [text, value] : good) {
        uint64_t v = 99;
        EXPECT_TRUE(decodeNumber(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    uint64_t v = 0;
    // Eight digits of 63 give 2^48 − 1. Nine digits are refused, as are empty text, a sign, a
    // space, padding and non-ASCII bytes.
    EXPECT_TRUE(decodeNumber("////////", v));
    EXPECT_EQ(v, (uint64_t(1) << 48) - 1);
    for (const char* bad : {"", "A-B", "AB=", "A B", "BAAAAAAAA", "\xD0\xB0"}) EXPECT_FALSE(decodeNumber(bad, v)) << bad;
}

// Damaged files: each case changes good files and says which words are still
// found; none may crash or read outside the bytes.
TEST(DictdReader, DamagedFilesGiveMissesNotCrashes) {
    // good holds the fixture's index and text in memory; zipped is that text as dictzip with
    // 64-byte chunks.
    const auto articles = fx::muellerStyleArticles();
    const fx::DictBytes good = fx::dictdBytes(articles);
    const std::string zipped = fx::dictzip(good.data, 64, 9);
    // Returns the index line of word with its trailing newline. Since it looks for a newline
    // before the word, it works only for a word that is not on the first line.
    auto lineOf = [&](const std::string& word) {
        const size_t at = good.index.find("\n" + word + "\t");
        return good.index.substr(at + 1, good.index.find('\n', at + 1) - at);
    };
    // Replaces only the first occurrence of from; returns the string unchanged when from is
    // absent.
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // The length of the random-access field's data: 6 fixed bytes, then 2 bytes per 64-byte chunk.
    // For a 1000-byte text there are (1000 + 63) / 64 = 16 chunks, giving 6 + 32 = 38.
    const size_t raLen = 6 + 2 * ((good.data.size() + 63) / 64);
    std::string lyingCount = zipped;  // the chunk count says one more than the field holds
    // After the 10-byte gzip header come the 2-byte extra length at 10–11 and the subfield's id
    // and length at 12–15, so the field's data starts at 16. As the comments say, byte 20 is the
    // chunk count and bytes 22–23 are the first chunk's size.
    lyingCount[16 + 4] = static_cast<char>(lyingCount[16 + 4] + 1);
    std::string hugeXlen = zipped;
    // An extra length of 0xffff claims 65535 bytes of extra field, far past the end of this small
    // file.
    hugeXlen[10] = hugeXlen[11] = '\xff';
    // Keeps the header up to the end of the random-access field and then adds 300 'n' bytes with
    // no zero byte among them.
    std::string endlessName = zipped.substr(0, 12 + 4 + raLen) + std::string(300, 'n');
    std::string zeroChunk = zipped;  // the first chunk's size is 0
    zeroChunk[22] = zeroChunk[23] = 0;
    std::string flipped = zipped;  // in the last chunks
    // Inverts the 8 bytes that start 40 bytes before the end, inside the last chunks, so articles
    // near the start such as apple still decompress.
    for (size_t i = zipped.size() - 40; i < zipped.size() - 32; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    std::string notDeflate = zipped;
    // Byte 2 of a gzip header is the compression method; deflate is 8, so 7 makes it unreadable.
    notDeflate[2] = 7;
    const std::string gz = fx::gzipWhole(good.data);

    struct Case {
        const char* what;
        std::string index, data;
        std::vector<std::string> found, missed;  // words (as headwords)
    };
    const std::string appleLine = lineOf("apple");
    // In the index cases, apple's line gets bad numbers and go must still be found. '////' as an
    // offset is 64⁴ − 1 = 16777215, and 'BAAB' as a length is 64³ + 1 = 262145. Data cut in half
    // still holds apple near its start, but not want, the last article.
    const Case cases[] = {
        {"bad digit in an offset", replaced(good.index, appleLine, "apple\tA-A\tBB\n"), zipped, {"go"}, {"apple"}},
        {"offset past the end", replaced(good.index, appleLine, "apple\t////\tBB\n"), zipped, {"go"}, {"apple"}},
        {"length past the end", replaced(good.index, appleLine, "apple\tA\t////\n"), zipped, {"go"}, {"apple"}},
        {"length 0", replaced(good.index, appleLine, "apple\tA\tA\n"), zipped, {"go"}, {"apple"}},
        {"length over the limit", replaced(good.index, appleLine, "apple\tA\tBAAB\n"), good.data, {"go"}, {"apple"}},
        {"line without numbers", replaced(good.index, appleLine, "apple\n"), zipped, {"go"}, {"apple"}},
        {"Windows line ends", replaced(good.index, "\n", "\r\n"), zipped, {"apple", "go"}, {}},
        {"no last line end", good.index.substr(0, good.index.size() - 1), zipped, {"want", "go"}, {}},
        {"empty index", "", zipped, {}, {"apple"}},
        {"index of newlines", std::string(1000, '\n'), zipped, {}, {"apple"}},
        {"index of one long line", std::string(100000, 'a'), zipped, {}, {"apple"}},
        {"empty data", good.index, "", {}, {"apple", "go"}},
        {"data cut short", good.index, zipped.substr(0, zipped.size() / 2), {"apple"}, {"want"}},
        {"chunk count past the field", good.index, lyingCount, {}, {"apple"}},
        {"extra field past the end", good.index, hugeXlen, {}, {"apple"}},
        {"file name without its end", good.index, endlessName, {}, {"apple"}},
        {"first chunk of size 0", good.index, zeroChunk, {}, {"apple"}},
        {"not deflate", good.index, notDeflate, {}, {"apple"}},
        {"gzip cut short", good.index, gz.substr(0, gz.size() - 20), {}, {"apple"}},
        {"damaged compressed bytes", good.index, flipped, {"apple"}, {}},
    };
    // Both directions are checked: words that must still be found and words that must come back
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& w : c.found) EXPECT_FALSE(lookUpInBytes(c.index, c.data, w).empty()) << w;
        for (const auto& w : c.missed) EXPECT_TRUE(lookUpInBytes(c.index, c.data, w).empty()) << w;
    }

    // gzip without a chunk table must be inflated whole. Capping maxPlainGzipBytes at half the
    // text makes a lookup return nothing, while the same lookup with default limits succeeds.
    Limits small;
    small.maxPlainGzipBytes = good.data.size() / 2;
    EXPECT_TRUE(lookUpInBytes(good.index, gz, "apple", small).empty());
    EXPECT_FALSE(lookUpInBytes(good.index, gz, "apple").empty());
    small = {};
    // An index one byte over maxIndexBytes makes openDictionary refuse, and its reason names the
    // index file.
    small.maxIndexBytes = good.index.size() - 1;
    ScratchDir dir("lx-dictd");
    fx::writeDictd(dir.path().string(), "mueller7", articles, DictPacking::Plain);
    std::string why;
    EXPECT_FALSE(openDictionary({"mueller7", dir.file("mueller7.index"), dir.file("mueller7.dict")}, &why, small));
    EXPECT_NE(why.find("mueller7.index"), std::string::npos);
    // maxArticles = 1 cuts "august", which has two articles, to one. maxIndexBytes is reset to its
    // default so that only this limit applies.
    small.maxArticles = 1;
    small.maxIndexBytes = Limits{}.maxIndexBytes;
    EXPECT_EQ(lookUpInBytes(good.index, good.data, "august", small).size(), 1u);
}

// dictd keeps its indexes in byte order and searches them so; one out of
// order may hide words but must not break the search.
TEST(DictdReader, AnIndexOutOfOrderGivesMissesOnly) {
    // Splits the index into lines, each keeping its '\n', and joins them in reverse; this relies
    // on the fixture index ending in a newline.
    fx::DictBytes b = fx::dictdBytes(fx::muellerStyleArticles());
    std::vector<std::string> lines;
    for (size_t p = 0; p < b.index.size();) {
        const size_t e = b.index.find('\n', p);
        lines.push_back(b.index.substr(p, e + 1 - p));
        p = e + 1;
    }
    std::reverse(lines.begin(), lines.end());
    std::string reversed;
    for (const auto& l : lines) reversed += l;
    // Every word the dictionary has, and one it has not: found in order, none
    // found out of order (no other word's article either).
    std::vector<std::string> words{"zebra"};
    for (const fx::DictArticle& a : fx::muellerStyleArticles()) {
        EXPECT_FALSE(lookUpInBytes(b.index, b.data, a.headword).empty()) << a.headword;
        words.push_back(a.headword);
    }
    // Against the reversed index every lookup must be empty: a miss is allowed, another word's
    // article is not.
    for (const std::string& w : words) EXPECT_TRUE(lookUpInBytes(reversed, b.data, w).empty()) << w;
}

// Random damage to good files, many times over, under the sanitizers.
TEST(DictdReader, SurvivesRandomDamage) {
    // round % 4 cycles through plain text, dictzip with 64-byte and with 100-byte chunks, and gzip
    // without a chunk table.
    const fx::DictBytes good = fx::dictdBytes(fx::muellerStyleArticles());
    const std::string packed[] = {good.data, fx::dictzip(good.data, 64, 9), fx::dictzip(good.data, 100, 0),
                                  fx::gzipWhole(good.data)};
    // A fixed seed makes every run apply the same damage, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    // Applies 1 to 4 edits, each one of: overwrite a byte, truncate there, insert 1–8 copies of
    // one byte, or erase up to 16 bytes. The edits stop early once truncation empties the string.
    auto damage = [&](std::string s) {
        const int edits = 1 + int(rng() % 4);
        for (int i = 0; i < edits && !s.empty(); ++i) {
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0: s[at] = static_cast<char>(rng()); break;
            case 1: s.resize(at); break;
            case 2: s.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng()))); break;
            case 3: s.erase(at, 1 + rng() % 16); break;
            }
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string& data = packed[round % 4];
        // Each round damages either the index or the data, never both.
        const bool hitIndex = rng() % 2;
        const std::string index = hitIndex ? damage(good.index) : good.index;
        const std::string bytes = hitIndex ? data : damage(data);
        // Every article returned, even from damaged input, must stay within the default
        // maxArticleBytes.
        for (const char* w : {"apple", "august", "want", "stopping"})
            for (const auto& a : lookUpInBytes(index, bytes, w)) ASSERT_LE(a.text.size(), Limits{}.maxArticleBytes);
    }
}

// The dictionaries Debian installs, read article by article through their
// chunk tables, against the whole file inflated at once.
TEST(DictdReader, ReadsTheInstalledDictionariesAsGzipDoes) {
    // Counts the articles checked across both dictionaries; zero means neither is installed, and
    // the test is skipped.
    int checked = 0;
    for (const char* name : {"mueller7", "freedict-eng-rus"}) {
        const std::string base = std::string("/usr/share/dictd/") + name;
        if (!fs::exists(base + ".index") || !fs::exists(base + ".dict.dz")) continue;
        SCOPED_TRACE(name);
        const std::string packed = readFile(base + ".dict.dz");
        std::string whole;
        z_stream z{};
        // 16 + MAX_WBITS makes zlib read a gzip wrapper, so the whole .dict.dz is inflated as one
        // stream without using its chunk table.
        ASSERT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        int rc = Z_OK;
        // Inflates 64 KiB at a time while zlib returns Z_OK; only Z_STREAM_END afterwards counts
        // as the complete file.
        while (rc == Z_OK) {
            char buf[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            whole.append(buf, sizeof buf - z.avail_out);
        }
        inflateEnd(&z);
        ASSERT_EQ(rc, Z_STREAM_END);

        auto data = Data::open(fileSource(base + ".dict.dz"), {});
        ASSERT_TRUE(data);
        const std::string index = readFile(base + ".index");
        size_t lineNo = 0;
        for (size_t p = 0; p < index.size(); ++lineNo) {
            const size_t e = index.find('\n', p);
            const std::string line = index.substr(p, e - p);
            p = e + 1;
            if (lineNo % 97) continue;
            // An index line is headword, tab, offset, tab, length; both numbers are decoded with
            // the reader's own decodeNumber.
            const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
            uint64_t off = 0, len = 0;
            ASSERT_TRUE(decodeNumber(line.substr(t1 + 1, t2 - t1 - 1), off) && decodeNumber(line.substr(t2 + 1), len));
            std::string text;
            // The chunked read must return exactly the slice of the fully inflated text at the
            // same offset and length.
            ASSERT_TRUE(data->read(off, len, text)) << line;
            ASSERT_EQ(text, whole.substr(off, len)) << line;
            ++checked;
        }
        std::string why;
        auto dict = openDictionary({name, base + ".index", base + ".dict.dz"}, &why);
        ASSERT_TRUE(dict) << why;
        // "apples" reaches apple through ending removal, and the first article must contain the
        // expected Russian text.
        const auto found = dict->lookUp("apples");
        ASSERT_FALSE(found.empty());
        EXPECT_NE(found[0].text.find("яблоко"), std::string::npos);
        // A double-click on "I'm" hands the word over as "I*m".
        if (std::string(name) == "mueller7") EXPECT_FALSE(dict->lookUp("I*m").empty());
    }
    // Without any installed dictionary the test is skipped rather than passing with nothing
    // checked.
    if (!checked) GTEST_SKIP() << "neither mueller7-dict nor dict-freedict-eng-rus is installed";
}

TEST(DictdPopupText, EscapesAndFormatsArticles) {
    // Mueller: the headword is bold, ↗ becomes ˈ, "_n." becomes a grey italic label, and the
    // article's own "<b>&</b>" is escaped, never passed on as markup.
    const std::string mueller = articlesHtml(
        "apples", {{"apple", "apple\n   [↗æpl] _n.\n   1) яблоко <b>&</b>\n"}}, "mueller7");
    EXPECT_NE(mueller.find("<b>apple</b>"), std::string::npos);
    EXPECT_NE(mueller.find("[ˈæpl]"), std::string::npos);  // the book's stress mark
    EXPECT_NE(mueller.find("<i><font color=\"#6a6a6a\">n.</font></i>"), std::string::npos);
    EXPECT_NE(mueller.find("<td width=\"13\"></td><td>1) яблоко &lt;b&gt;&amp;&lt;/b&gt;</td>"), std::string::npos);
    EXPECT_EQ(mueller.find("<b>&"), std::string::npos);
    EXPECT_NE(mueller.find("Mueller English–Russian dictionary"), std::string::npos);

    // FreeDict: the transcription after the headword turns grey on the headword's line, and body
    // lines get a 1-pixel indent cell.
    const std::string freedict = articlesHtml("dog", {{"dog", "dog /dɔg/\nсобака\n"}}, "freedict-eng-rus");
    EXPECT_NE(freedict.find("<b>dog</b> <font color=\"#6a6a6a\">/dɔg/</font>"), std::string::npos);
    EXPECT_NE(freedict.find("<td width=\"1\"></td><td>собака</td>"), std::string::npos);
    // FreeDict's own transcriptions are left as they are.
    EXPECT_NE(articlesHtml("x", {{"x", "x\n[bɜːd]\n"}}, "freedict-eng-rus").find("[bɜːd]"), std::string::npos);

    // Mueller's lines wrapped at 78 columns are joined; a new point ("а)",
    // "2.", a label) starts a line of its own. FreeDict's lines stay apart.
    const std::string wrapped = articlesHtml(
        "eye", {{"eye", "eye\n   1) глаз; apple of\n   one's eye\n      а) зрачок;\n   2. _v. глядеть\n   _attr. глазной\n"}},
        "mueller7");
    // The two wrapped lines are joined with one space; "а)" and "2." each start a row, and the
    // deeper "а)" gets a 25-pixel indent against 13 for "1)".
    EXPECT_NE(wrapped.find("<td>1) глаз; apple of one's eye</td>"), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("<td width=\"25\"></td><td>а) зрачок;</td>"), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("<td>2. <i>"), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("<td><i><font color=\"#6a6a6a\">attr.</font></i> глазной</td>"), std::string::npos) << wrapped;
    // Each FreeDict line stays a row of its own.
    const std::string lines = articlesHtml("x", {{"x", "x /x/\nодин\nдва\n"}}, "freedict-eng-rus");
    EXPECT_NE(lines.find("<td>один</td>"), std::string::npos) << lines;

    // With no articles, the looked-up word is shown bold and escaped, with a not-found message.
    const std::string none = articlesHtml("<zz>", {}, "mueller7");
    EXPECT_NE(none.find("<b>&lt;zz&gt;</b>"), std::string::npos);
    EXPECT_NE(none.find("not in the dictionary"), std::string::npos);
    // As this example shows, ↗ becomes ˈ, ↘ becomes ˌ, ɜ becomes ə and ɘ becomes ɔ, and everything
    // else is left alone.
    EXPECT_EQ(muellerTranscription("[↗tʃɪldrɜn], [lɘ:], [↘ʌndɜ↗stænd]"), "[ˈtʃɪldrən], [lɔ:], [ˌʌndəˈstænd]");
}
