// A module exported to an Anki package and to a table, read back as another
// program would: the zip by `unzip`, the collection by SQLite, its JSON, the
// media map, and every sound decoded by `mpg123` (as long as its sentence,
// and the sentence's own stretch of the recording).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "common/testutil.h"
#include "db/ankicollection.h"
#include "db/dbdeals.h"
#include "export/ankiexport.h"
#include "fixtures/audio.h"
#include "fixtures/mp3fixture.h"
#include "fixtures/modulefiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Sentence {
    double from, to;  // seconds in the recording
    std::string text, translation;
    int answers;
    double rating;
    std::vector<int> pictures;
};

// Texts as a learner's module has them: apostrophes (stored as #*#), HTML's
// own characters, Cyrillic translations, an empty one.
const std::vector<Sentence> kSentences = {
    {0.0, 2.1, "Well, here we are.", "Ну вот мы и здесь.", 0, 0, {}},
    {2.1, 4.75, "It#*#s <b>bold</b> & \"quoted\".", "Это <жирный>.", 3, 100, {0, 1}},
    {4.75, 9.3, "A longer sentence that takes its time to be said.", "", 5, 42.5, {1}},
    {9.3, 9.9, "Short.", "Коротко.", 1, 0, {}},
    {11.0, 19.2, "The last one ends near the end of the recording", "Последнее", 2, 100, {7}},
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// SHA-1 by coreutils, to check ours against.
std::string sha1sum(const std::string& text) {
    ScratchDir d("lx-sha");
    writeFile(d.file("t"), text);
    std::string out;
    fx::run("sha1sum " + fx::shellQuote(d.file("t")), &out);
    return out.substr(0, 40);
}

// The best match of the clip (from its sixth frame on, past the bit
// reservoir it lacks) in the whole recording's decode near sample `near`,
// over half a second: the test signal changes every quarter second, so only
// one place matches. *error is the mismatch relative to the clip's level.
long long bestOffset(const fx::Pcm& whole, const fx::Pcm& clip, long long near, int frameSamples, double* error) {
    const long long skip = 5LL * frameSamples, len = std::min<long long>(whole.rate / 2, (long long)clip.frames() - skip);
    long long best = 0;
    double bestErr = 1e300, level = 0;
    for (long long j = 0; j < len; ++j) level += std::pow(clip.samples[(size_t)((skip + j) * clip.channels)], 2);
    for (long long o = -2LL * frameSamples; o <= 2LL * frameSamples; ++o) {
        const long long at = near + o + skip;
        if (at < 0 || at + len > (long long)whole.frames()) continue;
        double e = 0;
        for (long long j = 0; j < len; ++j) {
            const double d = clip.samples[(size_t)((skip + j) * clip.channels)] - whole.samples[(size_t)((at + j) * whole.channels)];
            e += d * d;
        }
        if (e < bestErr) bestErr = e, best = o;
    }
    *error = std::sqrt(bestErr / std::max(level, 1.0));
    return best;
}

class AnkiExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "Data");
        ASSERT_TRUE(db.openDB("LX_01.db"));
    }
    // The module "Talk" with its recording (and pictures) in Data.
    long long addModule(const mp3fx::Options& recording, bool pictures = true) {
        std::string error;
        EXPECT_TRUE(mp3fx::makeMp3("Data/Talk.mp3", recording, &made, &error)) << error;
        if (pictures) writeFile("Data/Talk.ims", imsFileBytes({fx::makeJpeg(40, 30, "red"), fx::makeJpeg(30, 40, "blue")}));
        db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'Talk.mp3');");
        const long long module = db.lastInsertRowId();
        for (const Sentence& s : kSentences) {
            std::vector<long long> pic(5, 0);
            for (size_t i = 0; i < s.pictures.size(); ++i) pic[i] = s.pictures[i];
            db.exec("INSERT INTO items2 (isound, isndbg, isndfn, iaansw, rgansw, stract, strtrn, strbef, straft, ipicnm, "
                    "ipic_1, ipic_2, ipic_3, ipic_4, ipic_5, iplace) VALUES (?, ?, ?, ?, ?, ?, ?, 'Before.', 'After.', ?, ?, ?, ?, ?, ?, 0);",
                    nullptr,
                    {module, (long long)std::lround(s.from * 11025), (long long)std::lround(s.to * 11025), (long long)s.answers,
                     s.rating, s.text, s.translation, (long long)s.pictures.size(), pic[0], pic[1], pic[2], pic[3], pic[4]});
        }
        return module;
    }
    ModuleExport read(long long module) {
        ModuleExport m;
        std::string error;
        EXPECT_TRUE(readModuleExport(db, module, &m, &error)) << error;
        return m;
    }
    // Unpacks the package into a folder of its own.
    fs::path unpack(const std::string& apkg) {
        const fs::path out = dir.path() / ("unpacked-" + std::to_string(++unpacked));
        EXPECT_TRUE(fx::run("unzip -tq " + fx::shellQuote(apkg)));
        EXPECT_TRUE(fx::run("unzip -q -o " + fx::shellQuote(apkg) + " -d " + fx::shellQuote(out.string())));
        return out;
    }

    ScratchDir dir{"lx-anki"};
    ChangeDir cd{dir.path()};
    DbDeals db;
    mp3fx::Made made;
    MessageRecorder messages;
    int unpacked = 0;
};

}  // namespace

TEST(AnkiChecksum, Sha1AndTheFieldChecksumAsAnkiKeepsIt) {
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha1Hex(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // The checksum is taken of the text without its markup.
    const std::string plain = "It's bold & \"quoted\".";
    EXPECT_EQ(stripHtml("It's <b>bold</b> &amp; &quot;quoted&quot;."), plain);
    EXPECT_EQ(ankiFieldChecksum("It's <b>bold</b> &amp; &quot;quoted&quot;."), std::stoll(sha1sum(plain).substr(0, 8), nullptr, 16));
    EXPECT_EQ(escapeHtml("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
}

TEST(AnkiRating, TagOfThePuzzleRating) {
    EXPECT_EQ(ratingTag(0, 0), "new");
    EXPECT_EQ(ratingTag(0, 100), "new");  // never answered (a rating recomputed from nothing)
    EXPECT_EQ(ratingTag(1, 0), "learning");
    EXPECT_EQ(ratingTag(7, 99.9), "learning");
    EXPECT_EQ(ratingTag(7, 100), "learned");
}

TEST_F(AnkiExportTest, PackageReadBack) {
    mp3fx::Options rec;
    rec.sampleRate = 44100;
    rec.channels = 2;
    rec.bitrate = 128;
    rec.infoFrame = true;  // lame's default: an info frame first
    rec.seconds = 20;
    const long long module = addModule(rec);
    const ModuleExport m = read(module);
    ASSERT_EQ(m.sentences.size(), kSentences.size());

    int progressCalls = 0;
    ExportOptions o;
    o.progress = [&](int done, int total) {
        ++progressCalls;
        EXPECT_EQ(total, (int)kSentences.size());
        EXPECT_EQ(done, progressCalls);
    };
    const ExportResult r = exportModule(m, dir.file("talk.apkg"), o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.message.empty()) << r.message;
    EXPECT_EQ(r.notes, 5);
    EXPECT_EQ(r.sounds, 5);
    EXPECT_EQ(r.pictures, 1 + 1);  // pictures 0 and 1; 7 is not in the file
    EXPECT_FALSE(fs::exists(dir.file("talk.apkg.part")));
    EXPECT_FALSE(fs::exists(dir.file("talk.apkg.collection.part")));

    const fs::path out = unpack(dir.file("talk.apkg"));
    ASSERT_TRUE(fs::exists(out / "collection.anki2"));
    const json media = json::parse(readFile((out / "media").string()));
    std::set<std::string> mediaNames;
    for (auto& [entry, name] : media.items()) {
        EXPECT_TRUE(fs::exists(out / entry)) << entry;
        mediaNames.insert(name.get<std::string>());
    }
    EXPECT_EQ(media.size(), 7u);

    DbDeals anki;
    ASSERT_TRUE(anki.openAsIs((out / "collection.anki2").string()));
    for (const char* table : {"col", "notes", "cards", "revlog", "graves"})
        EXPECT_EQ(anki.getInt("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?;", "count(*)", {std::string(table)}), 1)
            << table;
    DbRows col;
    anki.exec("SELECT * FROM col;", &col);
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0]["ver"], "11");
    const json models = json::parse(col[0]["models"]), decks = json::parse(col[0]["decks"]);
    EXPECT_TRUE(json::parse(col[0]["dconf"]).contains("1"));
    EXPECT_TRUE(json::parse(col[0]["conf"]).contains("curModel"));
    ASSERT_EQ(models.size(), 1u);
    const json& model = models.begin().value();
    EXPECT_EQ(model["name"], "Lexorin sentence");
    EXPECT_EQ(std::to_string(model["id"].get<long long>()), models.begin().key());
    std::vector<std::string> fieldNames;
    for (const json& f : model["flds"]) fieldNames.push_back(f["name"]);
    EXPECT_EQ(fieldNames, (std::vector<std::string>{"Sentence", "Sound", "Translation", "Before", "After", "Picture"}));
    ASSERT_EQ(model["tmpls"].size(), 1u);
    EXPECT_EQ(model["tmpls"][0]["name"], "listen, then recall");
    const std::string front = model["tmpls"][0]["qfmt"], back = model["tmpls"][0]["afmt"];
    EXPECT_NE(front.find("{{Sound}}"), std::string::npos);
    EXPECT_NE(front.find("{{Before}}"), std::string::npos);
    EXPECT_EQ(front.find("{{Sentence}}"), std::string::npos);  // the answer is not on the front
    EXPECT_NE(back.find("{{Sentence}}"), std::string::npos);
    EXPECT_NE(back.find("{{Translation}}"), std::string::npos);

    // Cards join their notes, all in the package's deck, new, in learning order.
    DbRows cards;
    anki.exec("SELECT cards.did, cards.type, cards.queue, cards.due, cards.ord, notes.mid, notes.tags, notes.flds, "
              "notes.sfld, notes.csum FROM cards JOIN notes ON cards.nid = notes.id ORDER BY cards.due;",
              &cards);
    ASSERT_EQ(cards.size(), kSentences.size());
    std::set<std::string> referenced;
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        DbRow& c = cards[i];
        ASSERT_TRUE(decks.contains(c["did"]));
        EXPECT_EQ(decks[c["did"]]["name"], "Lexorin::Talk");
        EXPECT_EQ(c["type"], "0");
        EXPECT_EQ(c["queue"], "0");
        EXPECT_EQ(c["ord"], "0");
        EXPECT_EQ(c["due"], std::to_string(i + 1));
        EXPECT_EQ(c["mid"], models.begin().key());
        const std::vector<std::string> f = split(c["flds"], '\x1f');
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(c["sfld"], stripHtml(f[0]));
        EXPECT_EQ(c["csum"], std::to_string(std::stoll(sha1sum(stripHtml(f[0])).substr(0, 8), nullptr, 16)));
        EXPECT_EQ(f[3], "Before.");
        EXPECT_EQ(f[4], "After.");
        const std::string sound = f[1];
        ASSERT_EQ(sound.rfind("[sound:", 0), 0u) << sound;
        referenced.insert(sound.substr(7, sound.size() - 8));
        for (size_t p = 0; (p = f[5].find("<img src=\"", p)) != std::string::npos; p += 10)
            referenced.insert(f[5].substr(p + 10, f[5].find('"', p + 10) - p - 10));
    }
    EXPECT_EQ(referenced, mediaNames);
    const std::vector<std::string> second = split(cards[1]["flds"], '\x1f');
    EXPECT_EQ(second[0], "It's &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;.");
    EXPECT_EQ(second[2], "Это &lt;жирный&gt;.");
    EXPECT_EQ(second[5], "<img src=\"Talk-picture-0.jpg\"><img src=\"Talk-picture-1.jpg\">");
    EXPECT_EQ(split(cards[2]["flds"], '\x1f')[2], "");
    EXPECT_EQ(split(cards[4]["flds"], '\x1f')[5], "");  // its picture is not in the file
    EXPECT_EQ(cards[0]["tags"], " new ");
    EXPECT_EQ(cards[1]["tags"], " learned ");
    EXPECT_EQ(cards[2]["tags"], " learning ");

    // Every sound plays, as long as its sentence.
    for (auto& [entry, name] : media.items()) {
        const std::string file = name.get<std::string>();
        if (file.size() < 4 || file.substr(file.size() - 4) != ".mp3") {
            EXPECT_EQ(readFile((out / entry).string()).substr(0, 2), "\xFF\xD8");  // a JPEG
            continue;
        }
        const int k = std::stoi(file.substr(5, 3)) - 1;  // "Talk-001.mp3"
        const auto pcm = fx::decodeMp3((out / entry).string());
        ASSERT_TRUE(pcm) << file;
        EXPECT_NEAR(pcm->seconds(), kSentences[(size_t)k].to - kSentences[(size_t)k].from, 0.05) << file;
        // The first clip starts with the recording: no info frame of the whole file in it.
        EXPECT_EQ(readFile((out / entry).string()).substr(0, 200).find("Info"), std::string::npos) << file;
    }
    EXPECT_TRUE(messages.entries.empty());
}

// Recordings of other kinds: each clip is the sentence's own stretch of the
// recording, to half a frame at its start, and as long as the sentence.
TEST_F(AnkiExportTest, ClipsOfRecordingsOfEveryKind) {
    struct Kind {
        int rate, channels, bitrate, vbr;
    } kinds[] = {{44100, 1, 64, -1}, {22050, 1, 32, -1}, {48000, 2, 0, 4}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::to_string(k.rate) + " Hz, " + std::to_string(k.channels) + " ch");
        db.exec("DELETE FROM sounds; DELETE FROM items2;");
        mp3fx::Options rec;
        rec.sampleRate = k.rate;
        rec.channels = k.channels;
        rec.bitrate = k.bitrate ? k.bitrate : 128;
        rec.vbrQuality = k.vbr;
        rec.infoFrame = false;
        rec.seconds = 20;
        const long long module = addModule(rec, false);
        const auto whole = fx::decodeMp3("Data/Talk.mp3");
        ASSERT_TRUE(whole);
        const std::string path = dir.file("talk-" + std::to_string(k.rate) + ".apkg");
        const ExportResult r = exportModule(read(module), path);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.sounds, 5);
        const fs::path out = unpack(path);
        const json media = json::parse(readFile((out / "media").string()));
        for (auto& [entry, name] : media.items()) {
            const std::string file = name.get<std::string>();
            const Sentence& s = kSentences[(size_t)std::stoi(file.substr(5, 3)) - 1];
            const auto clip = fx::decodeMp3((out / entry).string());
            ASSERT_TRUE(clip) << file;
            EXPECT_NEAR(clip->seconds(), s.to - s.from, 0.05) << file;
            if (clip->frames() < 5u * made.frameSamples + (size_t)k.rate / 2) continue;
            double err = 0;
            const long long off = bestOffset(*whole, *clip, std::lround(s.from * k.rate), made.frameSamples, &err);
            // It begins at the sentence, or a frame before it (its first
            // frame's data lies partly in the frame before).
            EXPECT_GE(off, -3 * made.frameSamples / 2 - 1) << file;
            EXPECT_LE(off, made.frameSamples / 2 + 1) << file;
            EXPECT_LT(err, 0.1) << file;  // the same sound, not merely a similar one
        }
    }
}

TEST_F(AnkiExportTest, TableWithItsFilesBeside) {
    mp3fx::Options rec;
    rec.channels = 1;
    rec.bitrate = 64;
    rec.seconds = 20;
    const long long module = addModule(rec);
    fs::create_directories(dir.path() / "out");
    const std::string tsv = (dir.path() / "out" / "talk.tsv").string();
    const ExportResult r = exportModule(read(module), tsv);
    ASSERT_TRUE(r.ok) << r.message;
    const std::vector<std::string> lines = split(readFile(tsv), '\n');
    ASSERT_EQ(lines.size(), 4 + kSentences.size() + 1);  // three settings, the column names, the rows, the last line end
    EXPECT_EQ(lines[0], "#separator:tab");
    EXPECT_EQ(lines[3], "#columns:Sentence\tSound\tTranslation\tBefore\tAfter\tPicture\tTags");
    for (size_t i = 0; i < kSentences.size(); ++i) {
        const std::vector<std::string> cells = split(lines[4 + i], '\t');
        ASSERT_EQ(cells.size(), 7u) << lines[4 + i];
        const std::string sound = cells[1].substr(7, cells[1].size() - 8);
        const auto pcm = fx::decodeMp3((dir.path() / "out" / sound).string());
        ASSERT_TRUE(pcm) << sound;
        EXPECT_NEAR(pcm->seconds(), kSentences[i].to - kSentences[i].from, 0.05);
    }
    EXPECT_EQ(split(lines[5], '\t')[6], "learned");
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "Talk-picture-1.jpg"));
    for (const auto& e : fs::directory_iterator(dir.path() / "out"))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(AnkiExportTest, WhatGoesWrongLeavesNothingHalfWritten) {
    mp3fx::Options rec;
    rec.channels = 1;
    rec.seconds = 20;
    const long long module = addModule(rec);
    const ModuleExport m = read(module);

    // Cancelled: nothing is left.
    std::atomic<bool> cancel{true};
    ExportOptions o;
    o.cancel = &cancel;
    for (const char* name : {"c.apkg", "c.tsv"}) {
        const ExportResult r = exportModule(m, dir.file(name), o);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("cancelled"), std::string::npos);
    }
    // A full disk (a file size limit of 64 KiB): said plainly, nothing left.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportResult full = exportModule(m, dir.file("full.apkg"));
    const ExportResult fullTable = exportModule(m, dir.file("full.tsv"));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.message.find("disk is full"), std::string::npos) << full.message;
    EXPECT_FALSE(fullTable.ok);
    EXPECT_NE(fullTable.message.find("disk is full"), std::string::npos) << fullTable.message;
    // Only the study database, its folder of modules and the fixtures' files remain.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "Data" || n == "LX_01.db") << n;
    }

    // The recording gone: the notes are written without sound, and the learner is told.
    fs::remove("Data/Talk.mp3");
    const ExportResult silent = exportModule(m, dir.file("silent.apkg"));
    ASSERT_TRUE(silent.ok) << silent.message;
    EXPECT_EQ(silent.sounds, 0);
    EXPECT_NE(silent.message.find("Data/Talk.mp3"), std::string::npos) << silent.message;
}

TEST_F(AnkiExportTest, ModuleFoundByItsName) {
    mp3fx::Options rec;
    rec.channels = 1;
    rec.seconds = 20;
    addModule(rec, false);
    for (const char* name : {"Talk", "talk", "TALK", "Talk.mp3"}) {
        ModuleExport m;
        std::string error;
        EXPECT_TRUE(readModuleExportByName(db, name, &m, &error)) << name << ": " << error;
        EXPECT_EQ(m.moduleName, "Talk");
        EXPECT_EQ(m.sentences.size(), kSentences.size());
    }
    for (const char* name : {"Tal", "Talk.m", "%", ""}) {
        ModuleExport m;
        std::string error;
        EXPECT_FALSE(readModuleExportByName(db, name, &m, &error)) << name;
        EXPECT_NE(error.find("no module"), std::string::npos);
    }
}
