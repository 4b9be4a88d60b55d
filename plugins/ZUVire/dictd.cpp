#include "dictd.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zuvire {

namespace {

class FileSource : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileSource() override { ::close(m_fd); }
    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, size_t n, char* out) const override {
        if (offset > m_size || n > m_size - offset) return false;
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, out, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank under us
            out += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t size() const override { return m_bytes.size(); }
    bool readAt(uint64_t offset, size_t n, char* out) const override {
        if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
        if (n) std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }

private:
    std::string m_bytes;
};

}  // namespace

std::unique_ptr<ByteSource> fileSource(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Only a regular file: a pipe or a device named like a dictionary would
    // block or never end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

std::unique_ptr<ByteSource> memorySource(std::string bytes) { return std::make_unique<MemorySource>(std::move(bytes)); }

bool decodeNumber(std::string_view digits, uint64_t& value) {
    if (digits.empty() || digits.size() > 8) return false;  // 8 digits = 48 bits
    uint64_t v = 0;
    for (const char c : digits) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else return false;
        v = v * 64 + static_cast<uint64_t>(d);
    }
    value = v;
    return true;
}

// ---------------------------------------------------------------- index

Index::Index(std::string_view bytes) : m_bytes(new char[bytes.size() ? bytes.size() : 1]), m_size(bytes.size()) {
    if (!bytes.empty()) std::memcpy(m_bytes.get(), bytes.data(), bytes.size());
}

bool Index::read(const ByteSource& src, const Limits& limits, Index& out) {
    const uint64_t size = src.size();
    if (size > limits.maxIndexBytes) return false;
    std::unique_ptr<char[]> buf(new char[size ? size : 1]);
    if (!src.readAt(0, static_cast<size_t>(size), buf.get())) return false;
    out.m_bytes = std::move(buf);
    out.m_size = static_cast<size_t>(size);
    return true;
}

namespace {

struct Line {
    std::string_view headword, rest;  // rest: what follows the first tab
    bool hasTab = false;
};

Line splitLine(const char* p, size_t n) {
    if (n && p[n - 1] == '\r') --n;
    const std::string_view s(p, n);
    const size_t tab = s.find('\t');
    if (tab == std::string_view::npos) return {s, {}, false};
    return {s.substr(0, tab), s.substr(tab + 1), true};
}

// "offset TAB length [TAB anything]"
bool parseNumbers(std::string_view rest, uint64_t& offset, uint64_t& length) {
    const size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view len = rest.substr(tab + 1);
    len = len.substr(0, len.find('\t'));
    return decodeNumber(rest.substr(0, tab), offset) && decodeNumber(len, length);
}

}  // namespace

std::vector<Index::Entry> Index::find(std::string_view key, const Limits& limits) const {
    std::vector<Entry> found;
    const char* b = m_bytes.get();
    const size_t n = m_size;
    if (!b || key.empty()) return found;
    auto lineEnd = [&](size_t start) {
        const void* nl = std::memchr(b + start, '\n', n - start);
        return nl ? static_cast<size_t>(static_cast<const char*>(nl) - b) : n;
    };
    // lo and hi are always line starts: lines before lo sort before key,
    // lines from hi on do not.
    size_t lo = 0, hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        size_t start = lo;
        if (mid > lo) {
            const void* nl = memrchr(b + lo, '\n', mid - lo);
            if (nl) start = static_cast<size_t>(static_cast<const char*>(nl) - b) + 1;
        }
        const size_t end = lineEnd(start);
        if (splitLine(b + start, end - start).headword < key)
            lo = end < n ? end + 1 : n;
        else
            hi = start;
    }
    for (size_t start = lo; start < n && found.size() < limits.maxArticles;) {
        const size_t end = lineEnd(start);
        const Line line = splitLine(b + start, end - start);
        if (line.headword != key) break;
        Entry e;
        e.headword = line.headword;
        if (line.hasTab && parseNumbers(line.rest, e.offset, e.length) && e.length > 0 &&
            e.length <= limits.maxArticleBytes)
            found.push_back(e);
        start = end + 1;
    }
    return found;
}

// ---------------------------------------------------------------- articles

namespace {

class PlainData : public Data {
public:
    explicit PlainData(std::unique_ptr<ByteSource> src) : m_src(std::move(src)) {}
    bool read(uint64_t offset, uint64_t length, std::string& out) const override {
        const uint64_t size = m_src->size();
        if (offset > size || length > size - offset) return false;
        out.resize(static_cast<size_t>(length));
        return m_src->readAt(offset, out.size(), out.data());
    }

private:
    std::unique_ptr<ByteSource> m_src;
};

// dictzip: the data is cut into chunks of chunkLength bytes, each deflated on
// its own (the compressor flushes fully between them), and the gzip header's
// "RA" field lists their compressed sizes.
//
// A chunk is inflated whole in one call of libdeflate (a look-up's slowest
// part: zlib took 0.17 ms for one of Mueller's 58 KB chunks, libdeflate about
// 2.5 times less) and kept, so the next article from it costs no inflating.
// A chunk libdeflate cannot take (one that does not end on a byte boundary,
// as a full flush leaves it) is inflated by zlib, which needs no such end.
class DictzipData : public Data {
public:
    DictzipData(std::unique_ptr<ByteSource> src, uint32_t chunkLength, std::vector<uint64_t> chunkStarts)
        : m_src(std::move(src)), m_chunkLength(chunkLength), m_starts(std::move(chunkStarts)),
          m_deflate(libdeflate_alloc_decompressor()) {
        m_zOk = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
    }
    ~DictzipData() override {
        if (m_zOk) inflateEnd(&m_z);
        if (m_deflate) libdeflate_free_decompressor(m_deflate);
    }
    DictzipData(const DictzipData&) = delete;  // owns the inflate states
    DictzipData& operator=(const DictzipData&) = delete;

    bool read(uint64_t offset, uint64_t length, std::string& out) const override {
        const uint64_t chunks = m_starts.size() - 1;
        const uint64_t total = chunks * m_chunkLength;
        if ((!m_zOk && !m_deflate) || length == 0 || offset > total || length > total - offset) return false;
        out.clear();
        out.reserve(static_cast<size_t>(length));
        const uint64_t end = offset + length;
        for (uint64_t c = offset / m_chunkLength; c <= (end - 1) / m_chunkLength; ++c) {
            const uint64_t chunkBegin = c * m_chunkLength;
            // Only as much of the chunk as the article needs.
            const size_t need = static_cast<size_t>(std::min<uint64_t>(m_chunkLength, end - chunkBegin));
            const std::string* bytes = chunk(static_cast<size_t>(c), need);
            if (!bytes) return false;
            const size_t from = static_cast<size_t>(std::max(offset, chunkBegin) - chunkBegin);
            out.append(*bytes, from, need - from);
        }
        return out.size() == length;
    }

private:
    // An empty stored block marked last. A full flush ends a chunk on a byte
    // boundary but not with a last block (the next chunk goes on from there);
    // with this after it the chunk is a whole deflate stream. The file's last
    // chunk has a last block of its own, and libdeflate stops before these bytes.
    static constexpr unsigned char kLastBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

    // At least the first need bytes of chunk c, inflated (or from the chunk kept).
    const std::string* chunk(size_t c, size_t need) const {
        if (m_cachedChunk == c && m_cache.size() >= need) return &m_cache;
        m_cachedChunk = SIZE_MAX;
        const uint64_t packed = m_starts[c + 1] - m_starts[c];
        m_packed.resize(static_cast<size_t>(packed) + sizeof kLastBlock);
        if (!m_src->readAt(m_starts[c], static_cast<size_t>(packed), m_packed.data())) return nullptr;
        std::memcpy(m_packed.data() + packed, kLastBlock, sizeof kLastBlock);
        if (m_deflate) {
            m_cache.resize(m_chunkLength);
            size_t got = 0;
            if (libdeflate_deflate_decompress_ex(m_deflate, m_packed.data(), m_packed.size(), m_cache.data(),
                                                 m_cache.size(), nullptr, &got) == LIBDEFLATE_SUCCESS &&
                got >= need) {
                m_cache.resize(got);
                m_cachedChunk = c;
                return &m_cache;
            }
        }
        return inflatePart(static_cast<size_t>(packed), need) ? (m_cachedChunk = c, &m_cache) : nullptr;
    }

    // zlib's way: the first need bytes of the chunk in m_packed (packed bytes
    // long), without asking how the chunk ends.
    bool inflatePart(size_t packed, size_t need) const {
        if (!m_zOk || inflateReset(&m_z) != Z_OK) return false;
        m_cache.resize(need);
        m_z.next_in = reinterpret_cast<Bytef*>(m_packed.data());
        m_z.avail_in = static_cast<uInt>(packed);
        m_z.next_out = reinterpret_cast<Bytef*>(m_cache.data());
        m_z.avail_out = static_cast<uInt>(need);
        int rc = Z_OK;
        while (m_z.avail_out > 0 && rc == Z_OK) rc = inflate(&m_z, Z_SYNC_FLUSH);
        return m_z.avail_out == 0;  // else damaged, or the chunk is shorter than its index says
    }

    std::unique_ptr<ByteSource> m_src;
    uint32_t m_chunkLength;
    std::vector<uint64_t> m_starts;  // compressed offset of each chunk, then the end of the last
    libdeflate_decompressor* m_deflate;
    mutable z_stream m_z{};
    bool m_zOk = false;
    mutable std::string m_packed, m_cache;
    mutable size_t m_cachedChunk = SIZE_MAX;
};

// A gzip file without a chunk table: inflated whole, once.
class MemoryData : public Data {
public:
    explicit MemoryData(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool read(uint64_t offset, uint64_t length, std::string& out) const override {
        if (offset > m_bytes.size() || length > m_bytes.size() - offset) return false;
        out.assign(m_bytes, static_cast<size_t>(offset), static_cast<size_t>(length));
        return true;
    }

private:
    std::string m_bytes;
};

constexpr unsigned char kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;
constexpr size_t kMaxHeaderText = 64 << 10;  // file name or comment in the gzip header

uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Skips a zero-terminated text at pos; false if it does not end within the limit.
bool skipText(const ByteSource& src, uint64_t& pos) {
    char buf[4096];
    for (size_t seen = 0; seen < kMaxHeaderText;) {
        const uint64_t left = src.size() > pos ? src.size() - pos : 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, left));
        if (n == 0 || !src.readAt(pos, n, buf)) return false;
        if (const void* z = std::memchr(buf, 0, n)) {
            pos += static_cast<uint64_t>(static_cast<const char*>(z) - buf) + 1;
            return true;
        }
        pos += n;
        seen += n;
    }
    return false;
}

std::unique_ptr<Data> inflateWhole(const ByteSource& src, const Limits& limits) {
    if (src.size() > limits.maxPlainGzipBytes) return nullptr;
    std::string packed(static_cast<size_t>(src.size()), '\0');
    if (!src.readAt(0, packed.size(), packed.data())) return nullptr;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return nullptr;
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        const size_t had = out.size();
        const size_t grow = std::min<uint64_t>(std::max<size_t>(had, 1 << 16), limits.maxPlainGzipBytes - had);
        if (grow == 0) break;  // over the limit
        out.resize(had + grow);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        z.avail_out = static_cast<uInt>(grow);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(had + grow - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return nullptr;
    return std::make_unique<MemoryData>(std::move(out));
}

}  // namespace

std::unique_ptr<Data> Data::open(std::unique_ptr<ByteSource> src, const Limits& limits) {
    if (!src) return nullptr;
    unsigned char head[12] = {};
    const bool gzip = src->size() >= 10 && src->readAt(0, 10, reinterpret_cast<char*>(head)) && head[0] == 0x1f &&
                      head[1] == 0x8b;
    if (!gzip) return std::make_unique<PlainData>(std::move(src));
    if (head[2] != 8) return nullptr;  // not deflate
    const unsigned char flags = head[3];
    uint64_t pos = 10;
    uint32_t chunkLength = 0;
    std::vector<uint64_t> starts;
    if (flags & kFlagExtra) {
        if (!src->readAt(10, 2, reinterpret_cast<char*>(head + 10))) return nullptr;
        const uint32_t xlen = le16(head + 10);
        std::vector<unsigned char> extra(xlen);
        if (!src->readAt(12, xlen, reinterpret_cast<char*>(extra.data()))) return nullptr;
        pos = 12 + uint64_t(xlen);
        for (size_t p = 0; p + 4 <= xlen;) {
            const uint32_t len = le16(&extra[p + 2]);
            if (p + 4 + len > xlen) return nullptr;
            const unsigned char* f = &extra[p + 4];
            if (extra[p] == 'R' && extra[p + 1] == 'A' && len >= 6) {
                const uint32_t version = le16(f), chunkLen = le16(f + 2), count = le16(f + 4);
                if (version != 1 || chunkLen == 0 || count == 0 || 6 + 2 * uint64_t(count) > len) return nullptr;
                chunkLength = chunkLen;
                starts.resize(count + 1);
                for (uint32_t i = 0; i < count; ++i) starts[i + 1] = starts[i] + le16(f + 6 + 2 * i);
                break;
            }
            p += 4 + len;
        }
    }
    if (!chunkLength) return inflateWhole(*src, limits);
    if ((flags & kFlagName) && !skipText(*src, pos)) return nullptr;
    if ((flags & kFlagComment) && !skipText(*src, pos)) return nullptr;
    if (flags & kFlagHeaderCrc) pos += 2;
    for (uint64_t& s : starts) s += pos;
    return std::make_unique<DictzipData>(std::move(src), chunkLength, std::move(starts));
}

// ---------------------------------------------------------------- look-up

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
bool isConsonant(char c) { return c >= 'a' && c <= 'z' && !isVowel(c); }

// hop-ing was hope: a consonant-vowel-consonant stem would have doubled its
// last letter (hopping), so the word had a silent e.
bool lostSilentE(std::string_view stem) {
    const size_t n = stem.size();
    return n >= 3 && isConsonant(stem[n - 3]) && isVowel(stem[n - 2]) && isConsonant(stem[n - 1]) &&
           stem[n - 1] != 'w' && stem[n - 1] != 'x' && stem[n - 1] != 'y';
}
// stopp-ed was stop.
bool doubledLast(std::string_view stem) {
    const size_t n = stem.size();
    return n >= 3 && stem[n - 1] == stem[n - 2] && isConsonant(stem[n - 1]);
}

constexpr size_t kMinStem = 2;

}  // namespace

std::vector<std::string> lookUpKeys(std::string_view word) {
    std::string w;
    w.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c >= 'A' && c <= 'Z') {
            w += static_cast<char>(c - 'A' + 'a');
        } else if (word.substr(i, 3) == "\xE2\x80\x99") {  // a typographic apostrophe
            w += '\'';
            i += 2;
        } else if (c == '*') {  // the program hands a word's apostrophes over as '*'
            w += '\'';
        } else {
            w += c;
        }
    }
    std::vector<std::string> keys;
    auto add = [&](std::string k) {
        if (k.size() >= kMinStem && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(std::move(k));
    };
    auto cut = [&](size_t n) { return w.substr(0, w.size() - n); };
    if (w.empty()) return keys;
    keys.push_back(w);
    if (endsWith(w, "'s")) add(cut(2));
    else if (endsWith(w, "s'")) add(cut(1));
    if (endsWith(w, "ing") && w.size() - 3 >= kMinStem) {
        const std::string stem = cut(3);
        if (lostSilentE(stem)) add(stem + "e");
        add(stem);
        if (!lostSilentE(stem)) add(stem + "e");
        if (doubledLast(stem)) add(stem.substr(0, stem.size() - 1));
    }
    if (endsWith(w, "ed")) {
        add(cut(1));  // liked, used
        if (endsWith(w, "ied")) add(cut(3) + "y");
        const std::string stem = cut(2);
        add(stem);
        if (doubledLast(stem)) add(stem.substr(0, stem.size() - 1));
    }
    if (endsWith(w, "s") && !endsWith(w, "'s") && !endsWith(w, "ss")) {
        add(cut(1));
        if (endsWith(w, "ies")) add(cut(3) + "y");
        if (endsWith(w, "es")) add(cut(2));
    }
    return keys;
}

std::vector<Article> Dictionary::lookUp(std::string_view word) const {
    std::vector<Article> articles;
    for (const std::string& key : lookUpKeys(word)) {
        for (const Index::Entry& e : m_index.find(key, m_limits)) {
            Article a;
            a.headword = std::string(e.headword);
            if (m_data && m_data->read(e.offset, e.length, a.text)) articles.push_back(std::move(a));
        }
        if (!articles.empty()) break;
    }
    return articles;
}

bool findDictionary(const std::string& folder, DictionaryFiles& out) {
    auto isFile = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    for (const char* name : {"mueller7", "freedict-eng-rus"}) {
        const std::string base = folder + "/" + name;
        if (!isFile(base + ".index")) continue;
        for (const char* ext : {".dict.dz", ".dict"}) {
            if (isFile(base + ext)) {
                out = {name, base + ".index", base + ext};
                return true;
            }
        }
    }
    return false;
}

std::unique_ptr<Dictionary> openDictionary(const DictionaryFiles& files, std::string* why, const Limits& limits) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<Dictionary> {
        if (why) *why = reason;
        return nullptr;
    };
    const auto indexSrc = fileSource(files.indexPath);
    Index index;
    if (!indexSrc || !Index::read(*indexSrc, limits, index)) return fail("cannot read " + files.indexPath);
    auto data = Data::open(fileSource(files.dataPath), limits);
    if (!data) return fail("cannot read " + files.dataPath);
    return std::make_unique<Dictionary>(std::move(index), std::move(data), limits);
}

std::vector<Article> lookUpInBytes(std::string indexBytes, std::string dataBytes, std::string_view word,
                                   const Limits& limits) {
    auto data = Data::open(memorySource(std::move(dataBytes)), limits);
    if (!data) return {};
    const Dictionary dict(Index(indexBytes), std::move(data), limits);
    return dict.lookUp(word);
}

}  // namespace zuvire
