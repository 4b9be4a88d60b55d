#pragma once
// Reading dictionaries in the dictd format: a sorted text index ("word TAB
// offset TAB length", numbers in base 64) and the articles in a .dict file,
// plain or compressed (.dict.dz: gzip, with dictzip's table of independently
// compressed chunks, so an article is read without inflating the whole file).
//
// The files come from outside the program: every number is checked against
// the named limits and the real sizes, and damaged input gives "not found" or
// an unreadable article, never a read outside the bytes. Nothing here needs a
// window, so the same code serves the plug-in, the tests, the benchmark and a
// fuzz target (lookUpInBytes).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuvire {

struct Limits {
    uint64_t maxIndexBytes = 64ull << 20;       // the index is read whole (Mueller's: 0.8 MB)
    uint64_t maxArticleBytes = 256u << 10;      // one article (Mueller's longest, "go": 17 KB)
    size_t maxArticles = 8;                     // articles shown for one headword
    uint64_t maxPlainGzipBytes = 64ull << 20;   // a .dz without a chunk table is inflated whole
};

// One dictionary article: the headword as the index has it, the article's text
// (UTF-8 as stored; its first line names the word).
struct Article {
    std::string headword;
    std::string text;
};

// Random access to a file's bytes, or to bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Exactly n bytes at offset into out; false if they are not all there.
    virtual bool readAt(uint64_t offset, size_t n, char* out) const = 0;
};
std::unique_ptr<ByteSource> fileSource(const std::string& path);  // null if it cannot be opened
std::unique_ptr<ByteSource> memorySource(std::string bytes);

// A dictd number ("A".."Z", "a".."z", "0".."9", "+", "/", most significant
// first); false for an empty text, a bad digit or a value past 2^48.
bool decodeNumber(std::string_view digits, uint64_t& value);

// The index, kept as the file's bytes; a look-up is a binary search over its
// lines, so reading it costs one read and no parsing. dictd keeps indexes in
// byte order; an index out of order gives misses, not errors.
class Index {
public:
    struct Entry {
        std::string_view headword;
        uint64_t offset = 0, length = 0;
    };
    explicit Index(std::string_view bytes);
    // The whole of src; false if it cannot be read or is over limits.maxIndexBytes.
    static bool read(const ByteSource& src, const Limits& limits, Index& out);
    Index() = default;
    // Every line whose headword is exactly key (at most limits.maxArticles),
    // in file order; lines with bad numbers are left out.
    std::vector<Entry> find(std::string_view key, const Limits& limits) const;
    size_t byteSize() const { return m_size; }

private:
    // Not a std::string: filling one with zeros before the read would cost as
    // much as the read itself.
    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;
};

// The articles' file: plain, dictzip, or a plain gzip stream.
class Data {
public:
    virtual ~Data() = default;
    // The uncompressed bytes [offset, offset + length); false when they are not
    // there or the compressed data is damaged.
    virtual bool read(uint64_t offset, uint64_t length, std::string& out) const = 0;
    // Null when src is a gzip file that cannot be read (bad header, over the limits).
    static std::unique_ptr<Data> open(std::unique_ptr<ByteSource> src, const Limits& limits);
};

// The words to try for a word the learner picked, in order: the word
// lower-cased, its apostrophes (typographic ones, and the '*' the program
// hands them over as) made plain, then without simple English endings ('s, -ing, -ed, -ies,
// -es, -s), with the usual spelling undone (making -> make, stopped -> stop,
// studied -> study).
std::vector<std::string> lookUpKeys(std::string_view word);

// An index and its articles.
class Dictionary {
public:
    Dictionary(Index index, std::unique_ptr<Data> data, const Limits& limits = {})
        : m_index(std::move(index)), m_data(std::move(data)), m_limits(limits) {}
    // The articles of the first key of lookUpKeys(word) that the index has;
    // articles that cannot be read are left out.
    std::vector<Article> lookUp(std::string_view word) const;

private:
    Index m_index;
    std::unique_ptr<Data> m_data;
    Limits m_limits;
};

// Where a dictionary lies: the Mueller English-Russian dictionary if the folder
// has it, else FreeDict's English-Russian one.
struct DictionaryFiles {
    std::string name;       // "mueller7" or "freedict-eng-rus"
    std::string indexPath;  // <name>.index
    std::string dataPath;   // <name>.dict.dz, or <name>.dict
};
bool findDictionary(const std::string& folder, DictionaryFiles& out);

// Reads the index (one read) and opens the articles' file. Null, with a reason
// for the learner in *why, when they cannot be read.
std::unique_ptr<Dictionary> openDictionary(const DictionaryFiles& files, std::string* why = nullptr,
                                           const Limits& limits = {});

// The whole reader on bytes in memory: the fuzz target's entry.
std::vector<Article> lookUpInBytes(std::string indexBytes, std::string dataBytes, std::string_view word,
                                   const Limits& limits = {});

}  // namespace zuvire
