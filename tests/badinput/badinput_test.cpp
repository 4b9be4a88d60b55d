// Every reader of outside files fed its family of bad files, made from one
// good file of each kind by the same generator: empty, cut at every boundary
// of its structure, huge counts, negative sizes, wrong magic, invalid UTF-8,
// NUL bytes, 10 MB lines. For each: no crash, the documented exit status and
// message, and nothing written (the study database and Data/ as they were)
// when the file is refused.
//
// The module files, archives and the study database go through the program
// itself (-additems, as a learner's import would); the recording and the
// pictures file through their readers. Random damage is the fuzz targets'
// work (fuzz/); this table holds the damage of each kind at its exact place.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "common/childprocess.h"
#include "common/testutil.h"
#include "db/imsfile.h"
#include "db/import_support.h"
#include "fixtures/modulefiles.h"
#include "fixtures/mp3fixture.h"
#include "fixtures/picturefiles.h"
#include "sound/MyPlayer.h"
#include "sound/sentencesound.h"

namespace fs = std::filesystem;

namespace {

// ---- the generator

struct Shape {
    std::vector<size_t> boundaries;                  // where the file is cut
    std::vector<size_t> counts;                      // 32-bit little-endian counts
    std::vector<size_t> sizes;                       // 32-bit little-endian sizes or positions
    std::optional<std::pair<size_t, size_t>> magic;  // offset and length of a signature
    bool text = false;                               // lines of text
};

enum class Damage { Empty, Cut, HugeCount, NegativeSize, WrongMagic, BadUtf8, NulBytes, LongLine };

struct Variant {
    std::string name;
    Damage damage;
    size_t at = 0;  // cut length or patched offset
    std::string bytes;
};

void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::vector<Variant> badFamily(const std::string& good, const Shape& shape) {
    std::vector<Variant> v;
    v.push_back({"empty", Damage::Empty, 0, ""});
    for (size_t b : shape.boundaries)
        if (b < good.size()) v.push_back({"cut at " + std::to_string(b), Damage::Cut, b, good.substr(0, b)});
    for (size_t c : shape.counts) {
        std::string s = good;
        put32(s, c, 0x7FFFFFFF);
        v.push_back({"huge count at " + std::to_string(c), Damage::HugeCount, c, s});
    }
    for (size_t z : shape.sizes)
        for (uint32_t value : {0xFFFFFFFFu, 0x80000000u}) {
            std::string s = good;
            put32(s, z, value);
            v.push_back({"negative size " + std::to_string(static_cast<int32_t>(value)) + " at " + std::to_string(z),
                         Damage::NegativeSize, z, s});
        }
    if (shape.magic) {
        std::string s = good;
        for (size_t i = 0; i < shape.magic->second; ++i) s[shape.magic->first + i] ^= 0x5A;
        v.push_back({"wrong magic", Damage::WrongMagic, shape.magic->first, s});
    }
    if (shape.text) {
        const size_t eol = good.find('\n');
        const size_t mid = eol == std::string::npos ? good.size() / 2 : eol / 2;
        v.push_back({"invalid UTF-8", Damage::BadUtf8, mid,
                     good.substr(0, mid) + "\xC3\x28\xA0\xA1\xFF\xFE\xED\xA0\x80" + good.substr(mid)});
        std::string nul = good;
        for (size_t i = 0; i < nul.size(); ++i)
            if (nul[i] == ' ') nul[i] = '\0';
        v.push_back({"NUL bytes", Damage::NulBytes, 0, nul});
        v.push_back({"10 MB line", Damage::LongLine, eol,
                     good.substr(0, eol + 1) + std::string(10 << 20, 'a') + " b\n" + good.substr(eol + 1)});
    }
    return v;
}

// ---- running the program on a module

struct Outcome {
    int status = -1;
    std::string said;  // stderr
};

constexpr int kLines = 3;

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The study database holds a module already, so "unchanged" means something.
        fx::writeModule(folder.file("Data"), {"Old", "Old one.\nOld two.\n", posFileBytes({sentence(1, 2)})});
        ASSERT_EQ(run("Data/Old.txt").status, 0);
        fs::copy_file(db, base);
    }
    static PosRecord sentence(int b, int e) { return {1, b, e, {}}; }

    std::string goodText() const { return "First sentence here.\nSecond one, also here.\nThe third one.\n"; }
    std::string goodTranslations() const { return "Первое.\nВторое.\nТретье.\n"; }
    std::string goodPos() const { return posFileBytes({sentence(1000, 2000), sentence(3000, 4000), sentence(5000, 6000)}); }

    Outcome run(const std::string& file, const std::string& dbFile = {}) {
        const std::string err = folder.file("err.txt");
        ChildProcess c({folder.program(), "-bname", dbFile.empty() ? db : dbFile, "-additems", folder.file(file)},
                       {folder.home(), RLIM_INFINITY, "", err});
        Outcome o;
        o.status = c.wait();
        o.said = readFile(err);
        return o;
    }
    // The names and bytes of every file in Data/.
    std::string dataFolder() const {
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(folder.file("Data")))
            entries.push_back(e.path().filename().string() + "=" + std::to_string(fs::file_size(e.path())) + ":" +
                              std::to_string(std::hash<std::string>{}(readFile(e.path().string()))));
        std::sort(entries.begin(), entries.end());
        std::string s;
        for (auto& e : entries) s += e + "\n";
        return s;
    }
    std::string dump(const std::string& file) {
        importtest::RawDb raw;
        EXPECT_TRUE(raw.open(file));
        return importtest::dump(raw.handle());
    }
    std::vector<std::map<std::string, std::string>> rows(const std::string& sql) {
        importtest::RawDb raw;
        EXPECT_TRUE(raw.open(db));
        return importtest::rawRows(raw.handle(), sql);
    }
    void resetDb() {
        fs::remove(db);
        fs::copy_file(base, db);
    }
    void removeModule(const std::string& base) {
        for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims", ".zip"}) fs::remove(folder.file("Data/" + base + ext));
    }

    ProgramFolder folder;
    std::string db = folder.file("study.db"), base = folder.file("base.db");
};

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

constexpr const char* kNoData = "There is no data in these files!";

// The three files of a module, each damaged in turn while the other two stay
// good. Expected: the sentences the damaged file still carries go in, stored
// as valid UTF-8 of at most 1023 bytes; a module without any is refused with
// status 3 and its message, the database untouched.
TEST_F(BadInput, ModuleFiles) {
    struct Reader {
        const char* ext;
        std::string good;
        Shape shape;
        // Sentences the variant leaves (-1: refused with status 3).
        std::function<int(const Variant&)> sentences;
    };
    const std::string text = goodText(), pos = goodPos();
    std::vector<size_t> lineEnds;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') lineEnds.push_back(i + 1);
    std::vector<size_t> posBoundaries = {3, 4};
    for (int r = 1; r <= kLines; ++r) posBoundaries.push_back(kPosRecordsAt + kPosRecordSize * r);
    posBoundaries.push_back(kPosRecordsAt + kPosRecordSize * kLines + 6);
    posBoundaries.push_back(kPosPicturesAt);
    posBoundaries.push_back(kPosPicturesAt + kPosPictureRecordSize);
    const std::vector<Reader> readers = {
        {".txt", text, Shape{lineEnds, {}, {}, {}, true},
         [&](const Variant& v) {
             if (v.damage == Damage::Empty) return -1;
             if (v.damage == Damage::Cut) return static_cast<int>(std::count(v.bytes.begin(), v.bytes.end(), '\n'));
             return kLines;
         }},
        {".txr", goodTranslations(), Shape{{6, 20}, {}, {}, {}, true}, [](const Variant&) { return kLines; }},
        {".pos", pos,
         // N; the first record's flag is a count of its own kind (any non-zero marks a sentence); begin and end.
         Shape{posBoundaries, {0, 4}, {8, 12, 6004}, {}, false},
         [&](const Variant& v) {
             switch (v.damage) {
             case Damage::Empty: return -1;
             case Damage::Cut: return v.at < 16 ? -1 : std::min<int>(kLines, static_cast<int>((v.at - 4) / 12));
             case Damage::HugeCount: return kLines;  // N beyond the lines: the lines count
             case Damage::NegativeSize: return v.at == 0 ? -1 : kLines;  // N <= 0 or a position, stored as it is
             default: return kLines;
             }
         }},
    };
    for (const Reader& r : readers) {
        for (const Variant& v : badFamily(r.good, r.shape)) {
            SCOPED_TRACE(std::string(r.ext) + ": " + v.name);
            resetDb();
            removeModule("Bad");
            fx::writeModule(folder.file("Data"), {"Bad", text, pos, goodTranslations()});
            writeFile(folder.file(std::string("Data/Bad") + r.ext), v.bytes);
            const std::string before = dump(db), files = dataFolder();
            const Outcome o = run("Data/Bad.txt");
            const int expected = r.sentences(v);
            if (expected < 0) {
                EXPECT_EQ(o.status, 3) << o.said;
                EXPECT_NE(o.said.find(kNoData), std::string::npos) << o.said;
                EXPECT_EQ(dump(db), before);
            } else {
                ASSERT_EQ(o.status, 0) << o.said;
                const auto items = rows("SELECT strbef, stract, straft, strtrn, isndbg FROM items2 WHERE isound = "
                                        "(SELECT ididnt FROM sounds WHERE sfname='Bad.mp3');");
                EXPECT_EQ(static_cast<int>(items.size()), expected);
                for (const auto& row : items)
                    for (const char* col : {"strbef", "stract", "straft", "strtrn"}) {
                        EXPECT_TRUE(validUtf8(row.at(col))) << col;
                        EXPECT_LE(row.at(col).size(), 1023u) << col;
                        EXPECT_EQ(row.at(col).find('\0'), std::string::npos) << col;
                    }
            }
            EXPECT_EQ(dataFolder(), files) << "the import writes nothing into Data/";
        }
    }
}

// A module archive: refused whole (status 6 with a message), nothing left in
// Data/ and nothing in the database, wherever it is damaged.
TEST_F(BadInput, ModuleArchive) {
    const std::string mp3 = fx::sampleMp3();
    const std::vector<fx::ZipItem> items = {{"Arc.txt", goodText()}, {"Arc.pos", goodPos()}, {"Arc.mp3", mp3}};
    const std::string good = fx::zipBytes(items);
    // Local headers, data, the central directory's entries and its end record.
    std::vector<size_t> boundaries, sizes, counts;
    size_t at = 0;
    for (const fx::ZipItem& it : items) {
        boundaries.push_back(at + 4);
        boundaries.push_back(at + 30);
        sizes.push_back(at + 18);  // compressed size
        sizes.push_back(at + 22);  // size
        at += 30 + it.name.size();
        boundaries.push_back(at + it.data.size() / 2);
        at += it.data.size();
        boundaries.push_back(at);
    }
    const size_t central = at;
    for (const fx::ZipItem& it : items) {
        sizes.push_back(at + 20);  // compressed size in the directory
        at += 46 + it.name.size();
        boundaries.push_back(at);
    }
    boundaries.push_back(at + 10);
    counts.push_back(at + 8);   // entries on this disk and in all (two 16-bit fields)
    sizes.push_back(at + 12);   // the directory's size
    sizes.push_back(at + 16);   // and its offset
    ASSERT_EQ(good.size(), at + 22);
    (void)central;
    for (const Variant& v : badFamily(good, Shape{boundaries, counts, sizes, std::make_pair(size_t(0), size_t(4)), false})) {
        SCOPED_TRACE(v.name);
        resetDb();
        removeModule("Arc");
        writeFile(folder.file("Arc.zip"), v.bytes);
        const std::string before = dump(db), files = dataFolder();
        const Outcome o = run("Arc.zip");
        if (o.status == 0) {
            // Damage the unpacker never reads (the local header's sizes of a
            // stored entry the directory describes) may leave the module whole.
            EXPECT_TRUE(v.damage == Damage::NegativeSize || v.damage == Damage::HugeCount) << o.said;
            EXPECT_EQ(rows("SELECT count(*) AS n FROM items2 WHERE isound = (SELECT ididnt FROM sounds WHERE "
                           "sfname='Arc.mp3');")[0]["n"],
                      std::to_string(kLines));
            continue;
        }
        EXPECT_EQ(o.status, 6) << o.said;
        EXPECT_FALSE(o.said.empty());
        EXPECT_EQ(dump(db), before);
        EXPECT_EQ(dataFolder(), files) << "a refused archive leaves Data/ as it was";
    }
}

// The study database itself: a file that is no database, or a damaged one, is
// refused (7) or refuses the module (8), and the file keeps every byte.
TEST_F(BadInput, StudyDatabase) {
    fx::writeModule(folder.file("Data"), {"Good", goodText(), goodPos()});
    const std::string good = readFile(base);
    ASSERT_GE(good.size(), 4096u * 3);
    std::vector<size_t> boundaries = {16, 50, 100};
    for (size_t p = 4096; p < good.size(); p += 4096) boundaries.push_back(p);
    // Header: page size (16-bit at 16), the page count (28), the first
    // freelist page (32), the schema cookie's neighbours (40, 56: text encoding).
    const Shape shape{boundaries, {28, 36}, {32, 56}, std::make_pair(size_t(0), size_t(16)), false};
    for (const Variant& v : badFamily(good, shape)) {
        SCOPED_TRACE(v.name);
        const std::string damaged = folder.file("damaged.db");
        fs::remove(damaged);
        writeFile(damaged, v.bytes);
        // What SQLite itself finds wrong with the damaged file before the import.
        std::string damageBefore = "ok";
        if (v.damage != Damage::Empty) {
            const std::string probe = folder.file("probe.db");
            fs::remove(probe);
            writeFile(probe, v.bytes);
            sqlite3* raw = nullptr;
            if (sqlite3_open_v2(probe.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                auto first = [](void* out, int n, char** values, char**) {
                    auto& text = *static_cast<std::string*>(out);
                    if (n > 0 && values[0] && text == "ok") text = values[0];
                    return 0;
                };
                if (sqlite3_exec(raw, "PRAGMA integrity_check;", first, &damageBefore, nullptr) != SQLITE_OK &&
                    damageBefore == "ok")
                    damageBefore = sqlite3_errmsg(raw);
            }
            sqlite3_close(raw);
        }
        const Outcome o = run("Data/Good.txt", damaged);
        if (v.damage == Damage::Empty) {
            // An empty file is a new database to SQLite: it gets the schema and the module.
            EXPECT_EQ(o.status, 0) << o.said;
            continue;
        }
        if (o.status == 0) {
            // SQLite rebuilt what the damage named from the rest of the header
            // (the page count is a hint), or the damage lies where the import
            // does not look (a bad first freelist page: the import needs no
            // free page). The import adds no damage of its own.
            EXPECT_TRUE(v.damage == Damage::HugeCount || v.damage == Damage::NegativeSize) << v.name;
            importtest::RawDb raw;
            ASSERT_TRUE(raw.open(damaged));
            const std::string after = importtest::rawRows(raw.handle(), "PRAGMA integrity_check;")[0].begin()->second;
            EXPECT_TRUE(after == "ok" || after == damageBefore) << after;
            continue;
        }
        EXPECT_TRUE(o.status == 7 || o.status == 8) << o.status << " " << o.said;
        EXPECT_FALSE(o.said.empty());
        EXPECT_EQ(readFile(damaged), v.bytes) << "a refused database keeps every byte";
    }
}

// The recording of a module, read by the sound loader: no sound, or a sound
// that holds what its header announces; the file is only read.
TEST(BadInputReaders, Recording) {
    ScratchDir dir("lx-bad-mp3");
    mp3fx::Options o;
    o.seconds = 1.0;
    o.infoFrame = false;
    o.id3 = true;
    mp3fx::Made made;
    ASSERT_TRUE(mp3fx::makeMp3(dir.file("good.mp3"), o, &made));
    const std::string good = readFile(made.path);
    TMyPlayer0802 index;
    index.sFileName = made.path;
    ASSERT_TRUE(index.Open());
    std::vector<size_t> boundaries = {3, 10}, sizes = {6};  // inside the ID3 tag, its size field
    for (size_t k = 0; k < index.piFrameOfs.size(); k += 5) {
        boundaries.push_back(static_cast<size_t>(index.piFrameOfs[k]) + 2);
        boundaries.push_back(static_cast<size_t>(index.piFrameOfs[k]));
    }
    // A frame header's bit-rate and rate bytes as a "size": 0xFF.. makes them reserved.
    sizes.push_back(static_cast<size_t>(index.piFrameOfs[1]));
    const Shape shape{boundaries, {}, sizes, std::make_pair(static_cast<size_t>(index.piFrameOfs[0]), size_t(2)), false};
    index.Close();
    for (const Variant& v : badFamily(good, shape)) {
        SCOPED_TRACE(v.name);
        const std::string path = dir.file("bad.mp3");
        writeFile(path, v.bytes);
        auto player = std::make_unique<TMyPlayer0802>();
        const SoundImage image = MakeSound(*player, SoundSource{path, 2000, 9000}, SoundParams{});
        if (v.damage == Damage::Empty) {
            EXPECT_FALSE(image);
        }
        if (image) {
            ASSERT_GE(image->size(), 44u);
            EXPECT_EQ(image->size(), 44u + ReadWavHeader(image->data()).dataLength);
        }
        EXPECT_EQ(readFile(path), v.bytes);
    }
}

// The pictures file: each picture the table names comes whole from inside the
// file, or is dropped with its reason; nothing else is lost.
TEST(BadInputReaders, PicturesFile) {
    ScratchDir dir("lx-bad-ims");
    const std::string a = fx::makeJpeg(40, 30, "red"), b = fx::makeJpeg(50, 20, "blue");
    const std::string good = imsFileBytes({a, b});
    const size_t first = static_cast<size_t>(kImsDataOffset), second = first + a.size();
    const Shape shape{{4, 8, 12, static_cast<size_t>(kImsDataOffset) - 1, first, first + 2, first + 100, second,
                       second + 2, good.size() - 1},
                      {0, 4},
                      {8, 12},
                      std::make_pair(first, size_t(2)),
                      false};
    for (const Variant& v : badFamily(good, shape)) {
        SCOPED_TRACE(v.name);
        const std::string path = dir.file("bad.ims");
        writeFile(path, v.bytes);
        std::vector<ImsPicture> got;
        ASSERT_TRUE(readImsPicturesFile(path, {0, 1, 2, 499}, &got));
        ASSERT_EQ(got.size(), 4u);
        for (const ImsPicture& p : got) {
            if (p.state != ImsState::Ok) continue;
            ASSERT_LE(p.offset + p.bytes.size(), v.bytes.size());
            EXPECT_EQ(v.bytes.substr(static_cast<size_t>(p.offset), p.bytes.size()), p.bytes);
        }
        // The second picture does not depend on damage confined to the first one's bytes.
        if (v.damage == Damage::WrongMagic) {
            EXPECT_NE(got[0].state, ImsState::Ok);
            EXPECT_EQ(got[1].state, ImsState::Ok);
        }
        EXPECT_EQ(readFile(path), v.bytes);
    }
}

}  // namespace
