// MakeSound from a real study database and a real module recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "common/testutil.h"
#include "fixtures/mp3fixture.h"
#include "mp3ref.h"
#include "db/dbdeals.h"
#include "sound/MyPlayer.h"
#include "sound/sound.h"
#include "text/log.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tests below. It builds a 12-second recording at Data/m.mp3 without an info
// frame, opens a fresh database in a scratch folder and registers the recording as a module row;
// each test then adds sentence rows and calls MakeSound on them.
class MakeSoundTest : public testing::Test {
protected:
    void SetUp() override {
        // The Data folder must exist before makeMp3 writes into it; addModule stores only the bare
        // file name.
        fs::create_directories(dir.path() / "Data");
        mp3fx::Options o;
        o.seconds = 12.0;
        o.infoFrame = false;
        std::string err;
        ASSERT_TRUE(mp3fx::makeMp3(dir.file("Data/m.mp3"), o, &made, &err)) << err;
        ASSERT_TRUE(dbDeals.openDB(dir.file("t.db")));
        module = addModule("m.mp3");
    }
    void TearDown() override {
        // bDebug is a global that LevelLinesGoToTheDebugLog turns on; resetting it keeps later
        // tests from writing the log.
        dbDeals.closeDB();
        bDebug = false;
    }
    // MakeSound into a buffer: 1 and the image at its start, or 0 and the
    // buffer as it was when no image could be made.
    int MakeSound(unsigned char* out, int id) {
        // The leading :: picks the global MakeSound, which this member of the same name would
        // otherwise hide.
        const SoundImage image = ::MakeSound(dbDeals, reader, id, params);
        if (!image) return 0;
        EXPECT_GE(image->size(), 44u);
        EXPECT_EQ(image->size(), 44u + ReadWavHeader(image->data()).dataLength) << "the image holds what it announces";
        EXPECT_LE(image->size(), static_cast<size_t>(kSoundBufSize));
        // The copy is capped at kSoundBufSize so an oversized image cannot overrun out; the checks
        // above report the overflow instead.
        std::memcpy(out, image->data(), std::min<size_t>(image->size(), kSoundBufSize));
        return 1;
    }
    int addModule(const std::string& name) {
        dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, ?);", nullptr, {name});
        // The new row id is what addSentence stores as the sentence's isound.
        return static_cast<int>(dbDeals.lastInsertRowId());
    }
    int addSentence(int mod, long long begin, long long end) {
        // Positions go in as isndbg and isndfn; the tests count 11025 positions per second of
        // recording.
        dbDeals.exec("INSERT INTO items2 (isound, isndbg, isndfn, stract) VALUES (?, ?, ?, 'x');", nullptr,
                     {static_cast<long long>(mod), begin, end});
        return static_cast<int>(dbDeals.lastInsertRowId());
    }
    // The frames MakeSound must decode for a span of positions, clamped as the reader does.
    std::pair<int, int> framesFor(double beginPos, double endPos, int count) {
        TMyPlayer0802 p;
        p.sFileName = made.path;
        EXPECT_TRUE(p.Open());
        const float dur = p.fFrameDur;
        // A negative begin position counts as 0; the end is only truncated and then held between
        // 20 and count - 1.
        int s = static_cast<int>(std::max(0.0, std::trunc(beginPos)) / 11025.0 / dur);
        int e = static_cast<int>(std::trunc(endPos) / 11025.0 / dur);
        if (e < 20) e = 20;
        if (e >= count) e = count - 1;
        if (s >= e - 9) s = std::max(0, e - 10);
        return {s, e};
    }

    ScratchDir dir{"lx-mks"};
    // A member, so the working directory is the scratch folder for the whole test; the debug log
    // lx_log.txt lands there.
    ChangeDir cd{dir.path()};
    DbDeals dbDeals;
    TMyPlayer0802 reader;
    SoundParams params;
    // References into params, so the tests set the margin and the level evening by name.
    float& fAddSoundTime = params.fAddSoundTime;
    int& iAdjustSLevel = params.iAdjustSLevel;
    mp3fx::Made made;
    int module = 0;
};

// One shared buffer of kSoundBufSize for every test; tests that need known contents fill it first.
std::vector<unsigned char> target(kSoundBufSize);

TEST_F(MakeSoundTest, SentenceWithMarginsBecomesAShapedWavImage) {
    fAddSoundTime = 1.0f;
    iAdjustSLevel = 0;
    // Sentence from 5 s to 7 s; with a 1 s margin the image covers 4 s to 8 s, matching the span
    // passed to framesFor below.
    const int id = addSentence(module, 5 * 11025, 7 * 11025);
    ASSERT_EQ(MakeSound(target.data(), id), 1);

    const std::vector<long long> ofs = mp3ref::frameOffsets(made.path);
    auto [s, e] = framesFor(4 * 11025.0, 8 * 11025.0, static_cast<int>(ofs.size()));
    const std::string bytes = readFile(made.path);
    const std::vector<unsigned char> ref =
        mp3ref::decodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()) + ofs[s], ofs[e] - ofs[s]);
    ASSERT_GT(ref.size(), 44u);

    const WavInfo w = ReadWavHeader(target.data());
    EXPECT_EQ(std::memcmp(target.data(), "RIFF", 4), 0);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.dataLength, static_cast<int>(ref.size()) - 44);  // the first 44 decoded bytes make room for the header
    EXPECT_NEAR(SoundDuration(target.data()), 4.0, 0.1);

    const unsigned char* src = ref.data() + 44;
    const unsigned char* dst = target.data() + 44;
    // Four bytes per frame (two 16-bit channels); L is one second of frames at 44100 Hz, the
    // length of each fade for a 1 s margin.
    const int N = w.dataLength / 4, L = 44100, ch = 2;
    EXPECT_EQ(SampleAt(dst, 0), 0);
    for (long j : {static_cast<long>(L * ch / 2), static_cast<long>(L * ch - 1)}) {  // fade-in
        // For j = L * ch / 2 the gain is 0.5, halfway up the fade-in.
        const double g = static_cast<double>(j) / (L * ch);
        EXPECT_NEAR(SampleAt(dst, j), SampleAt(src, j) * g, 1.0) << j;
    }
    for (long j = L * ch; j < static_cast<long>(N - L) * ch; ++j)  // the core is the decoded sound itself
        ASSERT_EQ(SampleAt(dst, j), SampleAt(src, j)) << j;
    const long out0 = static_cast<long>(N - L) * ch;  // fade-out from gain 1 to 0
    EXPECT_EQ(SampleAt(dst, out0), SampleAt(src, out0));
    EXPECT_NEAR(SampleAt(dst, out0 + L), SampleAt(src, out0 + L) * 0.5, 1.0);
}

TEST_F(MakeSoundTest, NoSentenceGivesTheTestTone) {
    // Filled with 0x5A so that any sample the tone does not write reads 0x5A5A.
    std::fill(target.begin(), target.end(), 0x5A);
    ASSERT_EQ(MakeSound(target.data(), -1), 1);
    const WavInfo w = ReadWavHeader(target.data());
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.sampleRate, 11025);
    // 110250 bytes is 5 s of mono 16-bit sound at 11025 Hz, 55125 samples, so index 55124 is the
    // last one.
    EXPECT_EQ(w.dataLength, 110250);
    EXPECT_FLOAT_EQ(SoundDuration(target.data()), 5.0f);
    const unsigned char* s = target.data() + 44;
    for (int i : {0, 1, 13, 14, 27, 55124})
        EXPECT_EQ(SampleAt(s, i), static_cast<int>(std::sin(2 * M_PI * 200 * i / 11025.0) * 8192)) << i;
    EXPECT_EQ(SampleAt(s, 55125), 0x5A5A);  // nothing past the tone
}

TEST_F(MakeSoundTest, SentenceThatCannotBeFoundLeavesTheBufferAsItWas) {
    // A module whose file is missing, a file holding no frames, a module id with no row, and a
    // sentence id with no row.
    const int noFile = addSentence(addModule("gone.mp3"), 11025, 22050);
    writeFile(dir.file("Data/junk.mp3"), std::string(50000, 'j'));
    const int junk = addSentence(addModule("junk.mp3"), 11025, 22050);
    const int noModule = addSentence(999, 11025, 22050);
    for (int id : {noFile, junk, noModule, 12345}) {
        SCOPED_TRACE(id);
        // A good sentence first: its values must not be taken for the missing one.
        ASSERT_EQ(MakeSound(target.data(), addSentence(module, 11025, 22050)), 1);
        // Only the first 100000 bytes are marked and checked after the failing call.
        std::fill(target.begin(), target.begin() + 100000, 0x5A);
        EXPECT_EQ(MakeSound(target.data(), id), 0);
        EXPECT_TRUE(std::all_of(target.begin(), target.begin() + 100000, [](unsigned char c) { return c == 0x5A; }));
    }
}

TEST_F(MakeSoundTest, RecordingNamedHp022827UsesAQuarterOfThePositions) {
    fs::copy_file(dir.file("Data/m.mp3"), dir.file("Data/Book_HP_02_28_2b.mp3"));
    // Positions four times those of the plain sentence, so both rows name the same span of the
    // same sound and the images must match byte for byte.
    const int quarter = addSentence(addModule("Book_HP_02_28_2b.mp3"), 4 * 5 * 11025, 4 * 7 * 11025);
    const int plain = addSentence(module, 5 * 11025, 7 * 11025);
    std::vector<unsigned char> a(kSoundBufSize), b(kSoundBufSize);
    ASSERT_EQ(MakeSound(a.data(), quarter), 1);
    ASSERT_EQ(MakeSound(b.data(), plain), 1);
    const int len = 44 + ReadWavHeader(a.data()).dataLength;
    // The compared length must hold real sound, not just a header.
    EXPECT_GT(len, 44 + 100000);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), len), 0);
}

// Margins of any size, sentences at the very start or past the end, the
// level evening on and off: the image stays inside its buffer and tells the
// truth about its length.
TEST_F(MakeSoundTest, OddMarginsAndPositionsStayInsideTheBuffers) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Empty, reversed, past the 12 s end, a negative begin and positions near the int limit.
    const std::pair<long long, long long> spans[] = {
        {0, 0}, {100, 200}, {5 * 11025, 5 * 11025}, {7 * 11025, 5 * 11025}, {11 * 11025, 40 * 11025},
        {1000 * 11025LL, 1001 * 11025LL}, {-50000, 30000}, {2147483000LL, 2147483600LL}};
    for (float add : {-100.0f, -1.0f, 0.0f, 0.2f, 3.0f, 40.0f, 1e9f, inf, nan}) {
        for (int adjust : {0, 1}) {
            fAddSoundTime = add;
            iAdjustSLevel = adjust;
            for (auto [b, e] : spans) {
                SCOPED_TRACE(testing::Message() << "add " << add << " adjust " << adjust << " span " << b << ".." << e);
                ASSERT_EQ(MakeSound(target.data(), addSentence(module, b, e)), 1);
                const WavInfo w = ReadWavHeader(target.data());
                EXPECT_EQ(w.channels, 2);
                EXPECT_EQ(w.sampleRate, 44100);
                EXPECT_GE(w.dataLength, 0);
                EXPECT_LE(w.dataLength, kSoundBufSize - 44);
                // A whole number of stereo 16-bit frames.
                EXPECT_EQ(w.dataLength % 4, 0);
            }
        }
    }
}

TEST_F(MakeSoundTest, LevelLinesGoToTheDebugLog) {
    bDebug = true;
    fAddSoundTime = 1.0f;
    iAdjustSLevel = 1;
    ASSERT_EQ(MakeSound(target.data(), addSentence(module, 5 * 11025, 7 * 11025)), 1);
    const std::string log = readFile(dir.file("lx_log.txt"));
    const int N = ReadWavHeader(target.data()).dataLength / 4;
    // The log counts the image's frames, dataLength / 4.
    EXPECT_NE(log.find("DCount:" + std::to_string(N) + " \n"), std::string::npos) << log;
    EXPECT_NE(log.find("i:  0  S:       0 F:"), std::string::npos);
    EXPECT_NE(log.find("MAX: "), std::string::npos);
    EXPECT_NE(log.find(" 0.\n"), std::string::npos);  // the fade-out segment
}

TEST_F(MakeSoundTest, WorkerThreadShowsNoBoxWhenTheDatabaseFails) {
    MessageRecorder rec;
    // Dropping items2 makes every sentence lookup fail.
    dbDeals.exec("DROP TABLE items2;");
    // Entries recorded during the drop are discarded, so only MakeSound's own messages count.
    rec.entries.clear();
    int result = -1;
    // Run on a separate thread; the test expects 0 and no recorded message box.
    std::thread t([&] { result = MakeSound(target.data(), 1); });
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(rec.entries.empty());
}

}  // namespace
