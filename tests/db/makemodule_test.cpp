// The module maker: from a plain text to module files the import accepts,
// with translations, pictures and positions that point at the speech.
#include <cmath>
#include <filesystem>

#include "db/import_support.h"
#include "fixtures/audio.h"
#include "fixtures/modulefiles.h"

using namespace importtest;
namespace fs = std::filesystem;

namespace {

// The built tool is run as a separate program through fx::run; the first assertion below reports
// when it has not been built.
const std::string kTool = std::string(LX_BINARY_DIR) + "/tools/lx-makemodule";

// Root mean square of the samples in [from, to), with the range clamped to the buffer; an empty
// range, e.g. from 5 to 3, gives 0 instead of dividing by zero.
double rms(const fx::Pcm& pcm, long from, long to) {
    from = std::max(0L, from);
    to = std::min(static_cast<long>(pcm.samples.size()), to);
    double sum = 0;
    for (long i = from; i < to; ++i) sum += double(pcm.samples[static_cast<size_t>(i)]) * pcm.samples[static_cast<size_t>(i)];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

}  // namespace

TEST_F(ImportTest, TheModuleMakerMakesAModuleTheImportTakes) {
    ASSERT_TRUE(fs::exists(kTool)) << "build the target lx-makemodule first";
    ScratchDir src("lx-maker");
    writeFile(src.file("cup.jpg"), fx::makeJpeg(120, 90, "orange"));
    writeFile(src.file("text.txt"),
              "# a comment\n"
              "It's raining.\tИдёт дождь.\n"
              "\n"
              "Take an umbrella.\t\tcup.jpg\n");
    writeFile(src.file("trans.txt"), "Идёт дождь.\r\nВозьми зонт.\r\n");
    std::string out;
    // --rate 44100 is checked against the decoded MP3, and --lead 0.5 against the first position.
    ASSERT_TRUE(fx::run(fx::shellQuote(kTool) + " --rate 44100 --bitrate 64 --pause 1 --lead 0.5 --translations " +
                            fx::shellQuote(src.file("trans.txt")) + " " + fx::shellQuote(src.file("text.txt")) + " " +
                            fx::shellQuote(data("rain")),
                        &out))
        << out;
    // The comment line and the blank line are dropped, and the CRLF endings of trans.txt come out
    // as LF in rain.txr.
    EXPECT_EQ(readFile(data("rain.txt")), "It's raining.\nTake an umbrella.\n");
    EXPECT_EQ(readFile(data("rain.txr")), "Идёт дождь.\nВозьми зонт.\n");

    ASSERT_EQ(readFile(data("rain.pos")).size(), kPosFileSize);
    const PosFile pos(readFile(data("rain.pos")));
    ASSERT_EQ(pos.count(), 2);
    auto pcm = fx::decodeMp3(data("rain.mp3"));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->rate, 44100);
    // A 20 ms window: rate / 50, which is 882 samples at 44100.
    const long win = pcm->rate / 50;
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        // Multiplying in long before dividing converts position units to sample numbers without
        // losing the fraction.
        const long b = static_cast<long>(pos.record(j).begin) * pcm->rate / kPosUnitsPerSecond;
        const long e = static_cast<long>(pos.record(j).end) * pcm->rate / kPosUnitsPerSecond;
        // Quiet just before the start and after the end, loud in between; the 4-sample margin
        // allows for rounding of the positions.
        EXPECT_LT(rms(*pcm, b - win, b - 4), 30);
        EXPECT_LT(rms(*pcm, e + 4, e + win), 30);
        EXPECT_GT(rms(*pcm, b, e), 1000);
    }
    // The first sentence starts after the lead-in and lame's delays.
    EXPECT_NEAR(pos.record(0).begin, (0.5 * 44100 + fx::kMp3Delay) / 4, 2);

    ASSERT_EQ(db.AddItems("rain.txt", 7), kAddOk);
    auto r = items();
    ASSERT_EQ(r.size(), 2u);
    // The import stores apostrophes as #*#.
    EXPECT_EQ(r[0]["stract"], "It#*#s raining.");
    EXPECT_EQ(r[1]["strtrn"], "Возьми зонт.");
    EXPECT_EQ(r[0]["ipicnm"], "0");
    EXPECT_EQ(r[1]["ipicnm"], "1");
    // The second sentence points at picture 0 of rain.ims, the cup.
    EXPECT_EQ(r[1]["ipic_1"], "0");
    const std::string ims = readFile(data("rain.ims"));
    const ImsPicture cup = readImsPictures(ims, {0}).front();
    ASSERT_EQ(cup.state, ImsState::Ok) << imsStateName(cup.state);
    // The cup is the last thing in the file: its offset plus its size reach the file's end.
    EXPECT_EQ(cup.offset + static_cast<int64_t>(cup.bytes.size()), static_cast<int64_t>(ims.size()));
}
