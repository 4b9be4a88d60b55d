// The pictures file reader: where each picture is found, and what a damaged
// file costs (its own pictures, never a read outside the file).
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <climits>

#include "common/testutil.h"
#include "db/imsfile.h"
#include "fixtures/modulefiles.h"
#include "fixtures/picturefiles.h"

namespace {

// Three distinct colours, so that each solid test picture has different bytes and a picture read
// back can be matched to the one that was written.
const fx::Rgb kRed{220, 30, 30}, kGreen{30, 180, 60}, kBlue{40, 60, 220};

// Reads through both entries (bytes in memory and the file on disk) and
// checks they agree.
std::vector<ImsPicture> readBoth(const std::string& bytes, const std::vector<int>& indices) {
    std::vector<ImsPicture> inMemory = readImsPictures(bytes, indices);
    // The file reader needs a real file, so the same bytes are also written as m.ims in a scratch
    // folder.
    ScratchDir dir("ims");
    writeFile(dir.file("m.ims"), bytes);
    std::vector<ImsPicture> onDisk;
    EXPECT_TRUE(readImsPicturesFile(dir.file("m.ims"), indices, &onDisk));
    EXPECT_EQ(onDisk.size(), inMemory.size());
    // Compares only up to the shorter length, so a size mismatch (already reported above) cannot
    // index past either vector.
    for (size_t i = 0; i < std::min(onDisk.size(), inMemory.size()); ++i) {
        EXPECT_EQ(onDisk[i].state, inMemory[i].state) << "picture " << i;
        EXPECT_EQ(onDisk[i].bytes, inMemory[i].bytes) << "picture " << i;
    }
    // Only state and bytes are compared between the two reads; the in-memory result is returned,
    // so offset, index, width and height are checked from it alone.
    return inMemory;
}

// Reduces pictures to their states, so that a whole case can be checked with one vector
// comparison.
std::vector<ImsState> states(const std::vector<ImsPicture>& pictures) {
    std::vector<ImsState> s;
    for (const ImsPicture& p : pictures) s.push_back(p.state);
    return s;
}

}  // namespace

TEST(ImsFile, PicturesFollowOneAnotherAfterTheTable) {
    // Entries 1000, 500, 700: picture 2 is the 700 bytes at 2008 + 1500.
    const std::string p0 = fx::padTo(fx::solidJpeg(40, 30, kRed), 1000);
    const std::string p1 = fx::padTo(fx::solidJpeg(50, 30, kGreen), 500);
    const std::string p2 = fx::padTo(fx::solidJpeg(60, 30, kBlue), 700);
    const std::string file = imsFileBytes({p0, p1, p2});
    // The indices ask out of order, repeat picture 0 and include -3; the loop below expects -3 to
    // read exactly like 0.
    const std::vector<ImsPicture> got = readBoth(file, {2, 0, -3, 1});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].offset, 3508);
    EXPECT_EQ(got[0].bytes, p2);
    // Width and height come from the JPEG's own frame, not from the 700 padded bytes.
    EXPECT_EQ(got[0].width, 60);
    EXPECT_EQ(got[0].height, 30);
    // Index 0 or below: picture 0, at 2008.
    for (int i : {1, 2}) {
        EXPECT_EQ(got[i].state, ImsState::Ok);
        EXPECT_EQ(got[i].index, 0);
        EXPECT_EQ(got[i].offset, 2008);
        EXPECT_EQ(got[i].bytes, p0);
    }
    // Index 1 is the 500-byte green picture, found after picture 0's 1000 bytes.
    EXPECT_EQ(got[3].bytes, p1);
}

TEST(ImsFile, TheHeadWordsAreNotTrusted) {
    const std::string jpeg = fx::solidJpeg(20, 20, kRed);
    const int32_t size = static_cast<int32_t>(jpeg.size());
    // Zero, a small value and all ones in both head words; none of them may change whether the
    // single picture is read.
    for (uint32_t word : {0u, 7u, 0xFFFFFFFFu}) {
        const std::vector<ImsPicture> got = readBoth(fx::imsRaw({size}, jpeg, word, word), {0});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].state, ImsState::Ok) << word;
    }
}

TEST(ImsFile, DamagedFilesCostOnlyTheirOwnPictures) {
    const std::string a = fx::solidJpeg(30, 20, kRed);
    const std::string b = fx::solidJpeg(30, 20, kGreen);
    const auto A = static_cast<int32_t>(a.size());
    const auto B = static_cast<int32_t>(b.size());
    const std::string whole = fx::imsRaw({A, B}, a + b);
    // A header that announces 30000x30000 pixels, so the pixel limit is reached without a body
    // that large.
    const std::string huge = fx::jpegHeaderOnly(30000, 30000);
    using S = ImsState;
    struct Case {
        const char* what;
        std::string file;
        std::vector<int> indices;
        std::vector<ImsState> expected;
    };
    // The expected states follow from offsets that add up the earlier sizes: with sizes INT32_MIN,
    // A the second offset falls below zero (BadOffset), and with INT32_MAX, INT32_MAX, A the third
    // offset is beyond 32 bits, yet it gives PastEnd rather than a wrapped value.
    const std::vector<Case> cases = {
        {"sound file", whole, {0, 1}, {S::Ok, S::Ok}},
        {"empty file", "", {0, 1}, {S::NoTable, S::NoTable}},
        {"shorter than its table", whole.substr(0, 2007), {0}, {S::NoTable}},
        {"only the head words", whole.substr(0, 8), {0}, {S::NoTable}},
        {"index above 499", whole, {500, 0, 32767, INT_MAX}, {S::IndexTooLarge, S::Ok, S::IndexTooLarge, S::IndexTooLarge}},
        {"negative size", fx::imsRaw({A, -5, B}, a + b), {1, 0}, {S::NegativeSize, S::Ok}},
        {"most negative size", fx::imsRaw({INT32_MIN, A}, a), {0, 1}, {S::NegativeSize, S::BadOffset}},
        {"larger than the read buffer", fx::imsRaw({131073, A}, a), {0, 1}, {S::TooLarge, S::PastEnd}},
        {"exactly the read buffer", fx::imsRaw({131072}, fx::padTo(a, 131072)), {0}, {S::Ok}},
        {"past the end of the file", whole.substr(0, whole.size() - 1), {0, 1}, {S::Ok, S::PastEnd}},
        {"starts past the end", fx::imsRaw({A, B}, a), {1}, {S::PastEnd}},
        {"sizes summing beyond 32 bits", fx::imsRaw({INT32_MAX, INT32_MAX, A}, a), {2}, {S::PastEnd}},
        {"zero size", fx::imsRaw({0, A}, a), {0, 1}, {S::NotJpeg, S::Ok}},
        {"PNG bytes", fx::imsRaw({8, A}, std::string("\x89PNG\r\n\x1a\n", 8) + a), {0, 1}, {S::NotJpeg, S::Ok}},
        {"JPEG start without a frame", fx::imsRaw({4, A}, std::string("\xFF\xD8\xFF\xD9", 4) + a), {0, 1},
         {S::NotJpeg, S::Ok}},
        {"size points into the next picture", fx::imsRaw({A - 100, B}, a + b), {1, 0}, {S::NotJpeg, S::Ok}},
        {"huge announced picture", fx::imsRaw({static_cast<int32_t>(huge.size()), A}, huge + a), {0, 1},
         {S::TooManyPixels, S::Ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ImsPicture> got = readBoth(c.file, c.indices);
        EXPECT_EQ(states(got), c.expected);
        for (const ImsPicture& p : got) {
            // A picture read is one of the pictures written (or its start, when its size was cut).
            auto startOf = [&](const std::string& whole) { return whole.compare(0, p.bytes.size(), p.bytes) == 0; };
            // An Ok picture must be non-empty and match the start of a or b, or the whole padded
            // a; every other state must carry no bytes, so a failed entry never hands back a
            // neighbour's data.
            if (p.state == ImsState::Ok)
                EXPECT_TRUE(!p.bytes.empty() && (startOf(a) || startOf(b) || p.bytes == fx::padTo(a, 131072)));
            else
                EXPECT_TRUE(p.bytes.empty());
        }
    }
}

TEST(ImsFile, AFileThatCannotBeOpenedGivesNothing) {
    ScratchDir dir("ims");
    // got starts with one element, so the check below shows that a failed open clears the output
    // instead of leaving it as it was.
    std::vector<ImsPicture> got{ImsPicture{}};
    EXPECT_FALSE(readImsPicturesFile(dir.file("missing.ims"), {0}, &got));
    EXPECT_TRUE(got.empty());
    // A folder named like a pictures file.
    std::filesystem::create_directory(dir.file("folder.ims"));
    EXPECT_FALSE(readImsPicturesFile(dir.file("folder.ims"), {0}, &got));
    // A named pipe without a writer: opening it must not wait for one.
    ASSERT_EQ(mkfifo(dir.file("pipe.ims").c_str(), 0600), 0);
    EXPECT_FALSE(readImsPicturesFile(dir.file("pipe.ims"), {0}, &got));
}

TEST(ImsFile, FrameSizeOfRealJpegs) {
    struct Case {
        int w, h;
        bool progressive;
    };
    // A 1x1 image, a progressive encode and a 4000x3 strip where width and height differ widely.
    for (const Case c : {Case{1, 1, false}, Case{320, 240, false}, Case{125, 100, true}, Case{4000, 3, false}}) {
        int w = 0, h = 0;
        ASSERT_TRUE(jpegDimensions(fx::solidJpeg(c.w, c.h, kBlue, c.progressive), &w, &h)) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    int w = 0, h = 0;
    // 0xC2 is the progressive frame marker in JPEG; only the pixel count is checked.
    EXPECT_TRUE(jpegDimensions(fx::jpegHeaderOnly(640, 480, 0xC2), &w, &h));
    EXPECT_EQ(w * h, 640 * 480);
    // Cut anywhere before its frame header, a JPEG tells no size.
    const std::string header = fx::jpegHeaderOnly(640, 480);
    // Every prefix, from the empty string up to four bytes short of the whole header, must fail.
    for (size_t n = 0; n < header.size() - 4; ++n) EXPECT_FALSE(jpegDimensions(header.substr(0, n), &w, &h)) << n;
    // A zero width is refused even though the header is otherwise whole.
    EXPECT_FALSE(jpegDimensions(fx::jpegHeaderOnly(0, 480), &w, &h));
}
