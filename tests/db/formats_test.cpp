// The module files' layouts byte by byte, as the maker writes them and the
// import reads them: the other suites make their .pos and .ims files with the
// same writers, so this pins the writers to the layout itself.
#include <gtest/gtest.h>

#include <string>

#include "db/imsfile.h"
#include "db/posfile.h"

namespace {

int at32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}
int at16(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

TEST(ModuleFormats, PositionsFileLayout) {
    PosRecord last{0, 7, 8, {}};
    const std::string b = posFileBytes({{1, 0x01020304, -2, {2, 7, -1, 0, 0, 0}}, {}, last});
    ASSERT_EQ(b.size(), 12004u);
    EXPECT_EQ(at32(b, 0), 3);
    EXPECT_EQ(at32(b, 4), 1);
    EXPECT_EQ(b.substr(8, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(at32(b, 12), -2);
    EXPECT_EQ(at32(b, 4 + 2 * 12), 0);  // the third line is no sentence
    EXPECT_EQ(at32(b, 8 + 2 * 12), 7);
    EXPECT_EQ(at16(b, 6004), 2);
    EXPECT_EQ(at16(b, 6006), 7);
    EXPECT_EQ(at16(b, 6008), -1);
    EXPECT_EQ(b.find_first_not_of('\0', 6004 + 12), std::string::npos);
    EXPECT_EQ(posFileBytes({}, 600).substr(0, 4), std::string("\x58\x02\0\0", 4));  // N as given
    EXPECT_TRUE(posFileBytes(std::vector<PosRecord>(501)).empty());

    const PosFile read(b);
    EXPECT_EQ(read.count(), 3);
    const PosRecord first = read.record(0);
    EXPECT_TRUE(first.sentence());
    EXPECT_EQ(first.begin, 0x01020304);
    EXPECT_EQ(first.end, -2);
    EXPECT_EQ(first.pictures, (std::array<int16_t, 6>{2, 7, -1, 0, 0, 0}));
    EXPECT_FALSE(read.record(2).sentence());
}

TEST(ModuleFormats, PicturesFileLayout) {
    const std::string b = imsFileBytes({"abc", "de"});
    ASSERT_EQ(b.size(), 2008u + 5);
    EXPECT_EQ(at32(b, 0), 2);     // pictures
    EXPECT_EQ(at32(b, 4), 5);     // their bytes
    EXPECT_EQ(at32(b, 8), 3);     // size of picture 0
    EXPECT_EQ(at32(b, 12), 2);    // size of picture 1
    EXPECT_EQ(at32(b, 16), 0);
    EXPECT_EQ(b.substr(2008), "abcde");
    EXPECT_TRUE(imsFileBytes(std::vector<std::string>(501, "x")).empty());
}
