// The frame index kept in the learner's cache folder: what the next start of
// the program reads instead of walking every frame header, trusted only while
// the recording is unchanged and the index whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "common/testutil.h"
#include "fixtures/mp3fixture.h"
#include "sound/LoadSoundThread.h"
#include "sound/MyPlayer.h"
#include "sound/frameindexfile.h"
#include "sound/sentencesound.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

RecordingStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

struct Opened {
    bool ok = false;
    std::vector<int> frameOfs;
    float frameDur = 0;
    int maxPcmBytes = 0;
};

// What a fresh reader (a new start of the program) finds for path.
Opened openFresh(const std::string& path, bool keep) {
    TMyPlayer0802 reader;
    reader.bKeepFrameIndex = keep;
    reader.sFileName = path;
    Opened o;
    o.ok = reader.Open();
    o.frameOfs = reader.piFrameOfs;
    o.frameDur = reader.fFrameDur;
    o.maxPcmBytes = reader.iMaxPcmBytes;
    return o;
}

void expectSame(const Opened& got, const Opened& walked) {
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.frameOfs, walked.frameOfs);
    EXPECT_EQ(got.frameDur, walked.frameDur);
    EXPECT_EQ(got.maxPcmBytes, walked.maxPcmBytes);
}

class KeptIndex : public testing::Test {
protected:
    void SetUp() override {
        if (const char* was = std::getenv("XDG_CACHE_HOME")) suiteCache = was;
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        kept = frameIndexPath(recording);
        ASSERT_EQ(kept.rfind(cache.path().string() + "/Lexorin/frames/m.mp3-", 0), 0u) << kept;
        mp3fx::Options o;
        o.seconds = 6.0;
        std::string err;
        ASSERT_TRUE(mp3fx::makeMp3(recording, o, nullptr, &err)) << err;
        walked = openFresh(recording, false);
        ASSERT_TRUE(walked.ok);
        ASSERT_GT(walked.frameOfs.size(), 100u);
        ASSERT_FALSE(fs::exists(kept)) << "a reader not asked to keep an index writes none";
    }
    // An index that a walk would never give (its frames last half a second):
    // a reader that shows it has trusted the kept file.
    void plantMarked() {
        FrameIndex marked;
        marked.frameOfs = walked.frameOfs;
        marked.firstFrameOfs = walked.frameOfs.front();
        marked.frameDur = 0.5f;
        marked.maxPcmBytes = walked.maxPcmBytes;
        ASSERT_TRUE(writeFrameIndexFile(kept, stampOf(recording), marked));
    }

    void TearDown() override {
        if (suiteCache.empty()) unsetenv("XDG_CACHE_HOME");
        else setenv("XDG_CACHE_HOME", suiteCache.c_str(), 1);
    }

    ScratchDir dir{"lx-frameindex"}, cache{"lx-frameindex-cache"};
    std::string recording = dir.file("m.mp3"), kept, suiteCache;
    Opened walked;
};

// The loader keeps the index of what it reads; the next start reads it.
TEST_F(KeptIndex, TheLoaderKeepsItAndTheNextStartTrustsItWhileTheRecordingIsUnchanged) {
    {
        std::atomic<int> reports{0};
        LoadSoundThread loader([&](SoundReady r) {
            EXPECT_TRUE(r.image);
            ++reports;
        });
        loader.order({1, SoundSlot::Top, 7, SoundSource{recording, 11025, 22050}, false, SoundParams{}});
        ASSERT_TRUE(waitUntil([&] { return reports > 0; }));
        EXPECT_EQ(reports, 1);
    }
    FrameIndex read;
    ASSERT_TRUE(readFrameIndexFile(kept, stampOf(recording), read));
    EXPECT_EQ(read.frameOfs, walked.frameOfs);
    EXPECT_EQ(read.firstFrameOfs, walked.frameOfs.front());
    expectSame(openFresh(recording, true), walked);

    plantMarked();
    EXPECT_EQ(openFresh(recording, true).frameDur, 0.5f);
    EXPECT_EQ(openFresh(recording, false).frameDur, walked.frameDur) << "asked not to, a reader reads no kept index";
}

// A kept index that does not fit the recording or is not whole is never
// trusted: the reader walks the recording and keeps the right index again.
TEST_F(KeptIndex, AStaleOrDamagedIndexIsMadeAnew) {
    auto flip = [this](size_t at) {
        std::string b = readFile(kept);
        b[at] = static_cast<char>(b[at] ^ 0x10);
        writeFile(kept, b);
    };
    const struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"the recording's time changed",
         [&] {
             struct stat st {};
             ::stat(recording.c_str(), &st);
             const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, recording.c_str(), times, 0);
         }},
        {"the recording grew", [&] { writeFile(recording, readFile(recording) + std::string(417, '\0')); }},
        {"cut short", [&] { writeFile(kept, readFile(kept).substr(0, fs::file_size(kept) - 2)); }},
        {"a step changed", [&] { flip(48 + 20); }},
        {"the frame count changed", [&] { flip(24); }},
        {"another version", [&] { flip(4); }},
        {"empty", [&] { writeFile(kept, ""); }},
        {"not an index", [&] { writeFile(kept, std::string(4000, 'x')); }},
        {"steps past the recording's end, checksum right",
         [&] {
             FrameIndex far;
             far.frameOfs = walked.frameOfs;
             far.frameOfs.push_back(far.frameOfs.back() + static_cast<int>(fs::file_size(recording)) / 100);
             for (int i = 0; i < 200; ++i) far.frameOfs.push_back(far.frameOfs.back() + 400);
             far.frameDur = 0.5f;
             ASSERT_TRUE(writeFrameIndexFile(kept, stampOf(recording), far));
         }},
    };
    const std::string original = readFile(recording);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(recording, original);
        walked = openFresh(recording, false);
        plantMarked();
        c.spoil();
        const Opened walkedNow = openFresh(recording, false);
        expectSame(openFresh(recording, true), walkedNow);
        FrameIndex read;
        ASSERT_TRUE(readFrameIndexFile(kept, stampOf(recording), read)) << "kept anew";
        EXPECT_EQ(read.frameOfs, walkedNow.frameOfs);
        EXPECT_EQ(read.frameDur, walkedNow.frameDur);
    }
}

// The sound is decoded into an image sized by the frames the index counts
// between the sentence's ends. An index that counts fewer frames than those
// bytes hold (one of every two, checksum right) still gives the whole span.
TEST_F(KeptIndex, AnIndexThatMissesFramesStillGivesTheWholeSpan) {
    FrameIndex sparse;
    for (size_t i = 0; i < walked.frameOfs.size(); i += 2) sparse.frameOfs.push_back(walked.frameOfs[i]);
    sparse.firstFrameOfs = sparse.frameOfs.front();
    sparse.frameDur = 2 * walked.frameDur;
    sparse.maxPcmBytes = walked.maxPcmBytes;
    ASSERT_TRUE(writeFrameIndexFile(kept, stampOf(recording), sparse));
    const SoundSource source{recording, 11025, 4 * 11025};
    SoundParams params;
    params.fAddSoundTime = 0;

    TMyPlayer0802 all;  // the same span decoded with room for the largest
    all.bKeepFrameIndex = true;
    all.sFileName = recording;
    ASSERT_TRUE(all.Open());
    ASSERT_EQ(all.piFrameOfs, sparse.frameOfs) << "the kept index is read";
    all.SetPos(0, source.isndbg);
    all.SetPos(1, source.isndfn);
    const size_t counted = all.spanDecodeCapacity();
    std::vector<unsigned char> out(kSoundBufSize);
    int length = 0, ch = 0, rate = 0;
    all.RawDecode(out.data(), &length, &ch, &rate, kSoundBufSize);
    ASSERT_GT(static_cast<size_t>(length), counted) << "the span holds more than the index counts";

    TMyPlayer0802 reader;
    reader.bKeepFrameIndex = true;
    const SoundImage made = MakeSound(reader, source, params);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), static_cast<size_t>(length));
}

// Where no index can be kept, the sound is still made, from a walk.
TEST_F(KeptIndex, AnIndexThatCannotBeKeptCostsTimeOnly) {
    fs::create_directories(kept);  // the name is taken by a folder
    expectSame(openFresh(recording, true), walked);
    expectSame(openFresh(recording, true), walked);
    EXPECT_TRUE(fs::is_directory(kept));
    for (const auto& e : fs::directory_iterator(fs::path(kept).parent_path()))
        EXPECT_EQ(e.path(), kept) << "left behind";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "nothing is written beside the recording";
}

}  // namespace
