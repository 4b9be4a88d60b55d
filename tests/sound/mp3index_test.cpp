// The frame index and the decoded spans of real MP3 files made by lame.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/testutil.h"
#include "fixtures/mp3fixture.h"
#include "mp3ref.h"
#include "sound/MyPlayer.h"
#include "text/log.h"

namespace {

// One generated file. The name is also its file name in the scratch folder, and version is the
// MPEG version the header parser must report, with 3 for the 8–12 kHz rows.
struct FileCase {
    const char* name;
    mp3fx::Options o;
    int version;
};

// In kFiles, entries with a bitrate of 0 carry a VBR quality, and the others pass -1.
mp3fx::Options opts(int rate, int ch, int br, int vbr, bool info, bool id3, double secs = 4.0) {
    mp3fx::Options o;
    o.sampleRate = rate;
    o.channels = ch;
    o.bitrate = br;
    o.vbrQuality = vbr;
    o.infoFrame = info;
    o.id3 = id3;
    o.seconds = secs;
    return o;
}

// Covers all three MPEG versions, mono and stereo, CBR and VBR, each with and without an info
// frame and an ID3 tag. made[i] describes kFiles[i], because SetUpTestSuite pushes results in
// table order.
const FileCase kFiles[] = {
    {"mpeg1_44k_stereo_cbr_info", opts(44100, 2, 128, -1, true, false), 1},
    {"mpeg1_48k_mono_cbr_id3_noinfo", opts(48000, 1, 64, -1, false, true), 1},
    {"mpeg1_32k_stereo_vbr_info_id3", opts(32000, 2, 0, 5, true, true), 1},
    {"mpeg2_22k_stereo_cbr_info", opts(22050, 2, 64, -1, true, false), 2},
    {"mpeg2_24k_mono_vbr_noinfo_id3", opts(24000, 1, 0, 6, false, true), 2},
    {"mpeg2_16k_mono_cbr_noinfo", opts(16000, 1, 32, -1, false, false), 2},
    {"mpeg25_11k_mono_cbr_info_id3", opts(11025, 1, 32, -1, true, true), 3},
    {"mpeg25_8k_mono_vbr_noinfo", opts(8000, 1, 0, 7, false, false), 3},
    {"mpeg25_12k_stereo_cbr_info", opts(12000, 2, 48, -1, true, false), 3},
};

class Mp3Files : public testing::Test {
protected:
    // Files are made once for the whole suite. A failed ASSERT returns from this function, which
    // leaves made shorter than kFiles. The tests loop over made.size(), so their indexes stay
    // valid.
    static void SetUpTestSuite() {
        dir = new ScratchDir("lx-mp3");
        for (const FileCase& c : kFiles) {
            mp3fx::Made m;
            std::string err;
            ASSERT_TRUE(mp3fx::makeMp3(dir->file(std::string(c.name) + ".mp3"), c.o, &m, &err)) << err;
            made.push_back(m);
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        made.clear();
    }
    static ScratchDir* dir;
    static std::vector<mp3fx::Made> made;
};
ScratchDir* Mp3Files::dir = nullptr;
std::vector<mp3fx::Made> Mp3Files::made;

TEST_F(Mp3Files, IndexMatchesTheFramesLameWroteAndLibmpg123Finds) {
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kFiles[i].name);
        TMyPlayer0802 p;
        p.sFileName = made[i].path;
        ASSERT_TRUE(p.Open());
        // An info frame is indexed like any audio frame, so the count is lame's audio frames plus
        // one when an info frame was written.
        EXPECT_EQ(p.iFrameCount, made[i].lameFrames + (kFiles[i].o.infoFrame ? 1 : 0));
        std::vector<long long> ref = mp3ref::frameOffsets(made[i].path);
        std::vector<long long> ours(p.piFrameOfs.begin(), p.piFrameOfs.end());
        EXPECT_EQ(ours, ref);
        // With an ID3 tag, the first offset lies past the tag, not at 0.
        EXPECT_EQ(p.iFirstFrameOfs, p.piFrameOfs.front());
        std::string bytes = readFile(made[i].path);
        FrameInfo f;
        // The second indexed frame is an audio frame whether or not an info frame comes first. Its
        // header is parsed directly from the file bytes.
        TMyPlayer0802::GetMp3FrameInfo(reinterpret_cast<const unsigned char*>(bytes.data()) + p.piFrameOfs[1], &f);
        EXPECT_EQ(f.iVersion, kFiles[i].version);
        EXPECT_EQ(f.iSampleRate, kFiles[i].o.sampleRate);
        EXPECT_EQ(f.iChannels, kFiles[i].o.channels);
        // The average frame duration is the frame's samples over the rate.
        EXPECT_NEAR(p.fFrameDur, double(made[i].frameSamples) / kFiles[i].o.sampleRate, 0.02 * p.fFrameDur);
        p.Close();
    }
}

// Spans as MakeSound asks for them: from the start, in the middle, past the
// end, shorter than ten frames, reversed.
TEST_F(Mp3Files, DecodedSpanIsWhatLibmpg123MakesOfTheSameFrames) {
    std::vector<unsigned char> out(kSoundBufSize);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kFiles[i].name);
        TMyPlayer0802 p;
        p.sFileName = made[i].path;
        ASSERT_TRUE(p.Open());
        const int count = p.iFrameCount;
        const int spf = made[i].frameSamples, ch = kFiles[i].o.channels;
        std::string bytes = readFile(made[i].path);
        std::vector<int16_t> whole = mp3ref::decodeFile(made[i].path);
        // Expected clamping: end rises to 20 and falls to count-1, and start falls to end-10 and
        // rises to 0. Worked through: {count-5, count+100} becomes {count-11, count-1}; {50,55}
        // becomes {45,55}; {60,20} becomes {10,20}.
        struct Span {
            int start, end, wantStart, wantEnd;
        } spans[] = {
            {0, 30, 0, 30},
            {count / 4, count / 2, count / 4, count / 2},
            {count - 25, count + 100, count - 25, count - 1},  // ends before the last frame
            {count - 5, count + 100, count - 11, count - 1},
            {50, 55, 45, 55},                                  // at least ten frames
            {60, 20, 10, 20},                                  // end below 20 becomes 20
            {-5, 40, 0, 40},
        };
        for (const Span& sp : spans) {
            SCOPED_TRACE(testing::Message() << "span " << sp.start << ".." << sp.end);
            p.iStartFrame = sp.start;
            p.iEndFrame = sp.end;
            int len = -1, chOut = 0, rate = 0;
            // RawDecode clamps iStartFrame and iEndFrame in place, so the test reads them back
            // afterwards.
            p.RawDecode(out.data(), &len, &chOut, &rate, kSoundBufSize);
            EXPECT_EQ(p.iStartFrame, sp.wantStart);
            EXPECT_EQ(p.iEndFrame, sp.wantEnd);
            EXPECT_EQ(chOut, ch);
            EXPECT_EQ(rate, kFiles[i].o.sampleRate);
            // The reference decodes the bytes from the start frame's offset up to the end frame's
            // offset in one fresh decoder. The frame at iEndFrame is therefore excluded, and the
            // length must match exactly.
            const int a = p.piFrameOfs[p.iStartFrame], b = p.piFrameOfs[p.iEndFrame];
            std::vector<unsigned char> ref =
                mp3ref::decodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()) + a, b - a);
            ASSERT_EQ(len, static_cast<int>(ref.size()));
            EXPECT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
            // Once the bit reservoir and the overlap are filled (five frames
            // here), the span sounds as the whole file does at the same frames;
            // the decoder's synthesis phase may round by one unit.
            const int16_t* o16 = reinterpret_cast<const int16_t*>(out.data());
            // Counted in interleaved samples. For MPEG-1 stereo this is 5 × 1152 × 2 = 11520.
            const long long skip = 5LL * spf * ch;
            const long long at = static_cast<long long>(p.iStartFrame) * spf * ch;
            // len / 2 converts bytes to samples. The whole-file decode may end sooner, and both
            // limits keep the index in range.
            const long long n = std::min<long long>(len / 2, static_cast<long long>(whole.size()) - at);
            // At least one full frame past the warm-up is compared.
            ASSERT_GT(n, skip + spf * ch);
            int worst = 0;
            for (long long j = skip; j < n; ++j) worst = std::max(worst, std::abs(o16[j] - whole[at + j]));
            EXPECT_LE(worst, 1);
        }
        p.Close();
    }
}

// Files larger than the reader's window, one with a tag larger than it.
TEST(Mp3Large, IndexAcrossTheReadingWindow) {
    ScratchDir dir("lx-mp3l");
    mp3fx::Options o;
    o.seconds = 90;
    o.bitrate = 160;
    // Padding 0 writes no tag. A 1,200,000-byte ID3 padding pushes the first frame far into the
    // file.
    for (int padding : {0, 1200000}) {
        SCOPED_TRACE(padding);
        o.id3 = padding > 0;
        o.id3Padding = padding;
        mp3fx::Made m;
        std::string err;
        ASSERT_TRUE(mp3fx::makeMp3(dir.file("big.mp3"), o, &m, &err)) << err;
        // The file is more than twice the window, so indexing must read across several windows.
        ASSERT_GT(std::filesystem::file_size(m.path), 2u * kMp3InputSize);
        TMyPlayer0802 p;
        p.sFileName = m.path;
        ASSERT_TRUE(p.Open());
        // The default options write an info frame, which is indexed as one frame.
        EXPECT_EQ(p.iFrameCount, m.lameFrames + 1);
        EXPECT_EQ(std::vector<long long>(p.piFrameOfs.begin(), p.piFrameOfs.end()), mp3ref::frameOffsets(m.path));
        p.Close();
    }
}

// The buffer capacity is 50000 inside a 100000-byte vector filled with 0xAB. The first 100 frames
// of 44.1 kHz stereo hold 100 × 1152 × 4 = 460800 bytes, far more than fits. Output must come
// within 8192 bytes of the cap, and no byte past it may change.
TEST_F(Mp3Files, OutputStopsBeforeTheBufferIsFull) {
    TMyPlayer0802 p;
    p.sFileName = made[0].path;
    ASSERT_TRUE(p.Open());
    std::vector<unsigned char> out(100000, 0xAB);
    p.iStartFrame = 0;
    p.iEndFrame = 100;
    int len = 0, ch = 0, rate = 0;
    p.RawDecode(out.data(), &len, &ch, &rate, 50000);
    EXPECT_GT(len, 50000 - 8192);
    EXPECT_LE(len, 50000);
    EXPECT_TRUE(std::all_of(out.begin() + 50000, out.end(), [](unsigned char c) { return c == 0xAB; }));
}

TEST_F(Mp3Files, IndexIsReusedUntilTheFileChanges) {
    ScratchDir d("lx-mp3c");
    const std::string path = d.file("m.mp3");
    std::filesystem::copy_file(made[0].path, path);
    TMyPlayer0802 p;
    p.sFileName = path;
    ASSERT_TRUE(p.Open());
    const int first = p.iFrameCount;
    p.Close();
    // Close clears the count, so the count after the second Open comes from that Open.
    EXPECT_EQ(p.iFrameCount, 0);
    ASSERT_TRUE(p.Open());
    EXPECT_EQ(p.iFrameCount, first);
    p.Close();
    // Another recording under the same name is indexed anew.
    std::filesystem::remove(path);
    // copy_file fails by default when the target exists, hence the remove first. made[3] is MPEG-2
    // at 22 kHz, so its offsets differ from made[0]'s.
    std::filesystem::copy_file(made[3].path, path);
    ASSERT_TRUE(p.Open());
    EXPECT_EQ(std::vector<long long>(p.piFrameOfs.begin(), p.piFrameOfs.end()), mp3ref::frameOffsets(made[3].path));
    p.Close();
    // A file that went away cannot be opened, whatever the cache holds.
    std::filesystem::remove(path);
    EXPECT_FALSE(p.Open());
}

// Files cut short, damaged or too small: the index ends where the frames
// end, decoding stays inside the file and the buffers.
class OddMp3 : public testing::Test {
protected:
    // Runs before each test. With no info frame, offsets[k] is where audio frame k starts, and
    // offsets[k] also ends the first k frames.
    void SetUp() override {
        mp3fx::Options o;
        o.seconds = 3.0;
        o.infoFrame = false;
        std::string err;
        ASSERT_TRUE(mp3fx::makeMp3(dir.file("good.mp3"), o, &good, &err)) << err;
        bytes = readFile(good.path);
        offsets = mp3ref::frameOffsets(good.path);
        ASSERT_GT(offsets.size(), 100u);
    }
    // Opens the bytes as a file and decodes [start, end) as asked.
    struct Decoded {
        bool opened = false;
        int count = 0, start = 0, end = 0, length = 0;
        std::vector<unsigned char> out;
    };
    // Each call overwrites odd.mp3. When Open fails, only opened is meaningful and the other
    // fields stay zero.
    Decoded decode(const std::string& data, int start, int end) {
        const std::string path = dir.file("odd.mp3");
        writeFile(path, data);
        Decoded d;
        TMyPlayer0802 p;
        p.sFileName = path;
        d.opened = p.Open();
        if (!d.opened) return d;
        d.count = p.iFrameCount;
        // Filled at full capacity, then cut to the reported length so it can be compared with the
        // reference.
        d.out.assign(kSoundBufSize, 0);
        p.iStartFrame = start;
        p.iEndFrame = end;
        int ch = 0, rate = 0;
        p.RawDecode(d.out.data(), &d.length, &ch, &rate, kSoundBufSize);
        d.start = p.iStartFrame;
        d.end = p.iEndFrame;
        d.out.resize(d.length);
        // Whatever the decoder makes of those bytes, we get the same.
        std::vector<unsigned char> ref = mp3ref::decodeBytes(reinterpret_cast<const unsigned char*>(data.data()) +
                                                                 p.piFrameOfs[d.start],
                                                             p.piFrameOfs[d.end] - p.piFrameOfs[d.start]);
        EXPECT_EQ(d.out, ref);
        p.Close();
        return d;
    }
    ScratchDir dir{"lx-odd"};
    mp3fx::Made good;
    std::string bytes;
    std::vector<long long> offsets;
};

// Worked through for 12 frames: {0,1000} gives end 11 and start 0; {500,1000} gives end 11 and
// start 1. For 4 frames, {19,20} gives end 3 and start 0.
TEST_F(OddMp3, FilesOfFewFramesDecodeTheirFramesButTheLast) {
    for (int frames : {4, 5, 9, 12, 20, 21}) {
        SCOPED_TRACE(frames);
        const std::string data = bytes.substr(0, offsets[frames]);  // ends exactly after `frames` frames
        for (auto [start, end] : {std::pair{0, 0}, {0, 1000}, {500, 1000}, {-3, 5}, {19, 20}}) {
            Decoded d = decode(data, start, end);
            ASSERT_TRUE(d.opened);
            EXPECT_EQ(d.count, frames);
            // frames - 1 is the upper bound, so the last frame of such a file is never decoded.
            EXPECT_EQ(d.end, std::min(std::max(end, 20), frames - 1));
            EXPECT_EQ(d.start, std::max(0, std::min(std::max(start, 0), d.end - 10)));
        }
    }
}

TEST_F(OddMp3, TruncatedFileIsIndexedToItsLastHeader) {
    const int keep = 60;
    // The cut frame's header is present, so it is indexed (keep + 1 frames), but decoding stops
    // before it.
    const std::string data = bytes.substr(0, offsets[keep] + 100);  // frame `keep` cut after 100 bytes
    Decoded d = decode(data, 40, 1000);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.count, keep + 1);
    EXPECT_EQ(d.end, keep);  // the cut frame is never decoded
    EXPECT_EQ(d.start, 40);
    EXPECT_GT(d.length, 0);
}

TEST_F(OddMp3, GarbageInsideFramesIsDecodedAsTheDecoderCan) {
    std::string data = bytes;
    for (int f : {30, 31, 45}) {
        // Only the frame bodies are overwritten, from byte 40 to 4 bytes before the next header.
        // Every written byte is at most 0x7F, so none can be a 0xFF sync byte, and the frame count
        // stays the full count.
        for (long long i = offsets[f] + 40; i < offsets[f + 1] - 4; ++i) data[i] = static_cast<char>((i * 7919) & 0x7F);
    }
    Decoded d = decode(data, 25, 60);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.count, static_cast<int>(offsets.size()));
}

TEST_F(OddMp3, GarbageBetweenFramesEndsTheIndexAndIsLogged) {
    // The log file is written to the current folder, so it lands in the scratch folder where it is
    // read back.
    ChangeDir cd(dir.path());
    // 3000 bytes are inserted before frame 50. The index keeps frames 0–49, and the log reports
    // frame 49's offset in decimal and hex between star lines.
    std::string data = bytes.substr(0, offsets[50]) + std::string(3000, 'G') + bytes.substr(offsets[50]);
    // Set around decode only, so logging is on for this Open and off for later tests.
    bDebug = true;
    Decoded d = decode(data, 0, 1000);
    bDebug = false;
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.count, 50);
    EXPECT_EQ(d.end, 49);
    const std::string log = readFile(dir.file("lx_log.txt"));
    const std::string stars = "****************************************\n";
    char line[80];
    std::snprintf(line, sizeof line, "something strange at %i %X\n", int(offsets[49]), int(offsets[49]));
    EXPECT_NE(log.find(stars + line + stars), std::string::npos) << log;
}

TEST_F(OddMp3, NoChainOfThreeFramesCannotBeOpened) {
    std::string junk(20000, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Two valid frames after 500 bytes of junk.
    const std::string twoFrames = std::string(500, 'x') + bytes.substr(offsets[10], offsets[12] - offsets[10]);
    // Three frames that end the file: the second frame needs three lengths of room after it.
    const std::string cases[] = {"", "ID3", junk, twoFrames, bytes.substr(0, offsets[2]), bytes.substr(0, offsets[3])};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c.size());
        EXPECT_FALSE(decode(c, 0, 100).opened);
    }
    TMyPlayer0802 p;
    // A folder path must fail to open.
    p.sFileName = dir.path().string();  // a folder
    EXPECT_FALSE(p.Open());
    p.sFileName = dir.file("missing.mp3");
    EXPECT_FALSE(p.Open());
    // A named pipe without a writer: opening it must not wait for one.
    p.sFileName = dir.file("pipe.mp3");
    // mkfifo returns 0 on success. Open must then fail without blocking for a writer.
    ASSERT_EQ(mkfifo(p.sFileName.c_str(), 0600), 0);
    EXPECT_FALSE(p.Open());
    int len = -1, ch = 0, rate = 0;
    std::vector<unsigned char> out(16);
    // len starts at -1, so seeing 0 proves RawDecode set it even though nothing is open.
    p.RawDecode(out.data(), &len, &ch, &rate, 16);  // nothing open: nothing decoded
    EXPECT_EQ(len, 0);
}

// Variable frame sizes: a large frame after small ones at the end of the
// input block must not run past it (the reader's fields follow the block).
TEST(Mp3Input, LargeFrameAfterSmallOnesStaysInsideTheInputBlock) {
    ScratchDir dir("lx-vbr");
    const unsigned char big[4] = {0xFF, 0xFB, 0xE0, 0x64};    // 320 kbit/s: computed 1044
    const unsigned char small[4] = {0xFF, 0xFB, 0x10, 0x64};  // 32 kbit/s: computed 103, placed at 104
    std::string data;
    auto add = [&](const unsigned char* h, int len) {
        std::string f(len, '\x55');
        std::copy(h, h + 4, f.begin());
        data += f;
    };
    // 752 large frames, then 11 small ones, then 100 large: 863 frames, as asserted below.
    for (int i = 0; i < 752; ++i) add(big, 1044);
    for (int i = 0; i < 11; ++i) add(small, 104);
    for (int i = 0; i < 100; ++i) add(big, 1044);
    const std::string path = dir.file("vbr.mp3");
    writeFile(path, data);
    TMyPlayer0802 p;
    p.sFileName = path;
    ASSERT_TRUE(p.Open());
    ASSERT_EQ(p.iFrameCount, 863);
    // The decoder pointer, frame count and file name are checked after decoding, so any overwrite
    // past the input block shows up as a changed field.
    const Mp3Decoder* decoder = p.mpDecoder.get();
    std::vector<unsigned char> out(kSoundBufSize);
    p.iStartFrame = 0;
    p.iEndFrame = 850;
    int len = 0, ch = 0, rate = 0;
    p.RawDecode(out.data(), &len, &ch, &rate, kSoundBufSize);
    EXPECT_EQ(p.mpDecoder.get(), decoder);
    EXPECT_EQ(p.iFrameCount, 863);
    EXPECT_EQ(p.sFileName, path);
    EXPECT_TRUE(p.Close());
}

}  // namespace
