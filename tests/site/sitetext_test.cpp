// The site's texts without the network: version order, the SiteHost setting,
// the JSON adapter, reply bytes as text.
#include <gtest/gtest.h>

#include "site/sitejson.h"
#include "site/sitetext.h"

TEST(SiteVersion, ComparedAsPlainStrings) {
    const struct {
        const char* site;
        bool newer;
    } cases[] = {
        {"", false},          {"10.0.8.7", false}, {"10.0.9.0", true}, {"10.1", true},       {"11", true},
        {"10.0.8.10", false},  // '1' sorts before '7'
        {"9.0", true},         // '9' sorts after '1'
        {"10.0.8.7a", true},   // longer with the same beginning
        {"10.0.8", false},     // a prefix is smaller
        {"null", true},        // what a failed version query leaves
    };
    for (const auto& c : cases) EXPECT_EQ(isSiteVersionNewer(c.site, "10.0.8.7"), c.newer) << c.site;
    // UTF-16 order: a character beyond U+FFFF (surrogates D800-DFFF) sorts before U+FFFD.
    EXPECT_TRUE(isSiteVersionNewer(wxString::FromUTF8("\xEF\xBF\xBD"), wxString::FromUTF8("\xF0\x9F\x98\x80")));
}

// A rejected setting has no value. An accepted one gives a trimmed host, and a port that reads 0
// when there is no colon. An explicit port must be all digits from 1 to 65535. A scheme and the
// form "::1:80" are both rejected.
TEST(SiteHostSetting, HostAndPort) {
    const struct {
        const char* setting;
        bool site;
        const char* host;
        int port;
    } cases[] = {
        {"", false, "", 0},
        {"   ", false, "", 0},
        {"lexorin.example", true, "lexorin.example", 0},
        {" lexorin.example ", true, "lexorin.example", 0},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"lexorin.example:80", true, "lexorin.example", 80},
        {"lexorin.example:65535", true, "lexorin.example", 65535},
        {"lexorin.example:", false, "", 0},
        {":8080", false, "", 0},
        {"lexorin.example:0", false, "", 0},
        {"lexorin.example:65536", false, "", 0},
        {"lexorin.example:80a", false, "", 0},
        {"lexorin.example:-1", false, "", 0},
        {"http://lexorin.example", false, "", 0},
        {"::1:80", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto a = parseSiteHost(c.setting);
        ASSERT_EQ(a.has_value(), c.site) << c.setting;
        // A rejected setting has nothing to compare, so the loop moves on before a is
        // dereferenced.
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.setting;
        EXPECT_EQ(a->port, c.port) << c.setting;
    }
}

// Strings read without quotes and numbers read as written, including the full unsigned 64-bit
// maximum. true, false and null read by name. Arrays and objects read only as their element count
// inside brackets or braces, so [1,2] gives "[2]". A missing member reads "null", the same as a
// JSON null.
TEST(SiteJsonAdapter, MemberTexts) {
    const SiteJson v = jsonParse(R"({"s":"Как дела?","e":"","i":-42,"u":18446744073709551615,"d":1.5,"t":true,
                                     "f":false,"n":null,"a":[1,2],"o":{"x":1}})");
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"s", "Как дела?"}, {"e", ""},    {"i", "-42"},   {"u", "18446744073709551615"}, {"d", "1.5"},
        {"t", "true"},      {"f", "false"}, {"n", "null"}, {"a", "[2]"}, {"o", "{1}"}, {"missing", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonMemberText(v, c.name), c.text) << c.name;
}

TEST(SiteJsonAdapter, AnythingButAJsonObjectReadsNull) {
    // 1 << 20 is 1048576 opening brackets that never close.
    const std::string deep(1 << 20, '[');
    // LXVersion holds 200000 nested arrays. The outermost one has a single element, the next
    // array, so it reads "[1]".
    const std::string deepClosed = "{\"LXVersion\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // None of these texts is a JSON object as a whole: empty text, an error line, HTML, a
    // top-level array or string, an object followed by more text, invalid UTF-8, a number too
    // large for a double, and the unclosed nesting.
    const std::string cases[] = {
        "",
        "GetError() != wxPROTO_NOERR\n3\n/get_lx_info/get_lx_info.php?action=x",
        "<html><body>404</body></html>",
        R"(["LXVersion"])",
        R"("LXVersion")",
        R"({"LXVersion":"1"} trailing)",
        "{\"LXVersion\":\"\xC3\x28\"}",  // invalid UTF-8 inside a string
        R"({"LXVersion":1e999})",
        deep,
    };
    // substr(0, 60) keeps the failure message short for the megabyte case.
    for (const auto& c : cases) EXPECT_EQ(jsonMemberText(jsonParse(c), "LXVersion"), "null") << c.substr(0, 60);
    // A deeply nested member is read (and freed) without recursion.
    EXPECT_EQ(jsonMemberText(jsonParse(deepClosed), "LXVersion"), "[1]");
}

// "b" is inserted before "a", yet the styled text lists "a" first. The round trip through
// jsonParse must give back an equal object.
TEST(SiteJsonAdapter, StyledTextHasThreeSpaceIndentation) {
    SiteJson o = SiteJson::object();
    o["b"] = "x y";
    o["a"] = "Как";
    const std::string text = jsonStyled(o);
    EXPECT_EQ(text, "{\n   \"a\": \"Как\",\n   \"b\": \"x y\"\n}");
    EXPECT_EQ(jsonParse(text), o);
}

// "replaced" takes the reply's value, "added" is new, and "kept", which the reply lacks, is
// unchanged, leaving 3 members. The loop below shows the keys come back sorted, not in insertion
// order.
TEST(SiteJsonAdapter, MergingAReplyReplacesAddsAndKeeps) {
    SiteJson o = SiteJson::object();
    o["kept"] = "sent";
    o["replaced"] = "sent";
    jsonMergeReply(o, R"({"replaced":"echo","added":77})");
    EXPECT_EQ(o.size(), 3u);
    EXPECT_EQ(jsonMemberText(o, "kept"), "sent");
    EXPECT_EQ(jsonMemberText(o, "replaced"), "echo");
    EXPECT_EQ(jsonMemberText(o, "added"), "77");
    std::vector<std::string> order;
    for (auto it = o.begin(); it != o.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"added", "kept", "replaced"}));

    const SiteJson before = o;
    // A reply that is not a whole object, including one cut short, leaves o equal to its earlier
    // copy.
    for (const char* notAnObject : {"ERROR: bad record", "[1]", "", "{\"a\":"}) {
        jsonMergeReply(o, notAnObject);
        EXPECT_EQ(o, before) << notAnObject;
    }
}

// Each byte of an invalid or cut sequence becomes one replacement character r, as the cases count.
// The 2-byte overlong form gives two, and the 4-byte sequence beyond U+10FFFF gives four.
TEST(SiteReplyText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const wxString r = wxString::FromUTF8("\xEF\xBF\xBD");
    const struct {
        std::string bytes;
        wxString text;
    } cases[] = {
        {"plain", "plain"},
        {"Как", wxString::FromUTF8("Как")},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC0\xAF", r + r},                  // overlong "/"
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"cut \xD0", "cut " + r},             // a character cut at the size limit
    };
    for (const auto& c : cases) EXPECT_EQ(fromUtf8Lenient(c.bytes), c.text) << c.bytes;
}
