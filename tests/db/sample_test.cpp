// The sample module that ships with the program: it imports whole, its
// pictures file is sound, and its positions point at the speech.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "db/import_support.h"
#include "db/imsfile.h"
#include "db/posfile.h"
#include "fixtures/audio.h"

using namespace importtest;
namespace fs = std::filesystem;

namespace {

// The module files are read from the source tree's assets, so the test checks the files that ship
// rather than copies made for it.
const fs::path kAssets = fs::path(LX_SOURCE_DIR) / "assets" / "Data";

// Gives the root-mean-square of the samples in [from, to), with the range first clamped to the
// recording. An empty or inverted range gives 0. For example, samples 3 and -4 give sqrt((9+16)/2)
// ≈ 3.54.
double rms(const fx::Pcm& pcm, long from, long to) {
    from = std::max(0L, from);
    to = std::min(static_cast<long>(pcm.samples.size()), to);
    if (to <= from) return 0;
    double sum = 0;
    // Each sample is widened to double before squaring, so the sum cannot overflow an integer.
    for (long i = from; i < to; ++i) sum += double(pcm.samples[static_cast<size_t>(i)]) * pcm.samples[static_cast<size_t>(i)];
    return std::sqrt(sum / double(to - from));
}

}  // namespace

TEST_F(ImportTest, TheSampleModuleImportsWhole) {
    // All five files of the module are copied side by side into the data folder, because the
    // import finds them beside the chosen text file.
    for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims"})
        fs::copy_file(kAssets / (std::string("Everyday") + ext), data(std::string("Everyday") + ext));
    ASSERT_EQ(db.AddItems("Everyday.txt", 7), kAddOk);
    EXPECT_TRUE(messages.entries.empty());
    auto r = items();
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r[0]["stract"], "Good morning! How are you?");
    EXPECT_EQ(r[1]["stract"], "I#*#m fine, thank you. And you?");
    EXPECT_EQ(r[1]["strtrn"], "Хорошо, спасибо. А у тебя?");
    EXPECT_EQ(r[19]["straft"], "");
    int withPictures = 0;
    for (auto& row : r) {
        EXPECT_FALSE(row["strtrn"].empty()) << row["stract"];
        // Each sentence's sound must start before it ends.
        EXPECT_LT(std::atoi(row["isndbg"].c_str()), std::atoi(row["isndfn"].c_str()));
        // A picture count of "0" marks a sentence that has no pictures.
        withPictures += row["ipicnm"] != "0";
    }
    EXPECT_EQ(withPictures, 6);

    // Every picture a sentence names is a whole JPEG the pictures window can read.
    const std::string ims = readFile(data("Everyday.ims"));
    ASSERT_GE(ims.size(), 2008u);
    for (auto& row : r) {
        for (int k = 1; k <= std::atoi(row["ipicnm"].c_str()); ++k) {
            const int index = std::atoi(row["ipic_" + std::to_string(k)].c_str());
            ASSERT_GE(index, 0);
            // Each index is read on its own, so a bad picture fails at the sentence that names it.
            const ImsPicture picture = readImsPictures(ims, {index}).front();
            ASSERT_EQ(picture.state, ImsState::Ok) << imsStateName(picture.state);
            ASSERT_GT(picture.bytes.size(), 4u);
            EXPECT_EQ(picture.bytes.substr(picture.bytes.size() - 2), "\xFF\xD9");
        }
    }
}

// The positions are those of the decoded recording: silence just outside
// each span, speech just inside.
TEST(SampleModule, PositionsPointAtTheSpeech) {
    const PosFile pos(readFile((kAssets / "Everyday.pos").string()));
    auto pcm = fx::decodeMp3((kAssets / "Everyday.mp3").string());
    ASSERT_TRUE(pcm);
    ASSERT_EQ(pcm->channels, 1);
    const int n = pos.count();
    ASSERT_EQ(n, 20);
    // For example, 44100 / 50 = 882 samples.
    const long win = pcm->rate / 50;  // 20 ms
    for (int j = 0; j < n; ++j) {
        SCOPED_TRACE(j);
        // Multiplying before dividing, in long, keeps sub-second precision when converting
        // positions to sample indices.
        const long b = static_cast<long>(pos.record(j).begin) * pcm->rate / kPosUnitsPerSecond;
        const long e = static_cast<long>(pos.record(j).end) * pcm->rate / kPosUnitsPerSecond;
        // The 2-sample gap keeps the silence windows off the span's own edge samples.
        EXPECT_LT(rms(*pcm, b - win, b - 2), 30);
        EXPECT_LT(rms(*pcm, e + 2, e + win), 30);
        EXPECT_GT(rms(*pcm, b, e), 1000);
        // Speech must already be present within 80 ms of each edge, so a span is not padded with
        // silence.
        EXPECT_GT(rms(*pcm, b, b + 4 * win), 100);
        EXPECT_GT(rms(*pcm, e - 4 * win, e), 100);
    }
}
