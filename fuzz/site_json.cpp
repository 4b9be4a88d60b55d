// A site reply's body as the client reads it: bytes to text (a bad sequence
// costs one character, never the whole text), the JSON adapter's readings of
// the version and item answers, and the echo merged into the sent record.
#include <string>

#include "fuzzsupport.h"
#include "site/sitejson.h"
#include "site/sitetext.h"

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool wellFormed(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
        const unsigned lead = c(0);
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;
        if (lead < 0x80) len = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) len = 2;
        else if (lead == 0xE0) len = 3, lo = 0xA0;
        else if (lead == 0xED) len = 3, hi = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) len = 3;
        else if (lead == 0xF0) len = 4, lo = 0x90;
        else if (lead == 0xF4) len = 4, hi = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) len = 4;
        else return false;
        if (len > 1 && (c(1) < lo || c(1) > hi)) return false;
        for (size_t k = 2; k < len; ++k)
            if ((c(k) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// The record an upload sends, as the client builds it.
SiteJson sentRecord(const std::string& text) {
    SiteJson r = SiteJson::object();
    for (const char* name : {"ssound", "strbef", "stract", "straft", "strtrn"}) r[name] = text;
    for (const char* name : {"isndbg", "isndfn", "ipicnm", "ipic_1", "ipic_2", "ipic_3", "ipic_4", "ipic_5", "ilinen"})
        r[name] = "0";
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = lxfuzz::asView(data, size);
    const std::string wire = wireUtf8(fromUtf8Lenient(body));
    LXFUZZ_CHECK(wellFormed(wire), wire);
    LXFUZZ_CHECK(wire.empty() == body.empty(), "the reply's text was lost");
    if (wellFormed(body)) LXFUZZ_CHECK(wire == std::string(body), wire);

    const SiteJson reply = jsonParse(wire);
    for (const char* name : {"LXVersion", "editDateTime", "actualSentenceE", "actualSentenceR"}) {
        const std::string text = jsonMemberText(reply, name);
        if (!reply.is_object() || !reply.contains(name)) LXFUZZ_CHECK(text == "null", text);
    }
    (void)jsonText(reply);

    // The echo of an upload: the reply's members replace or join the sent
    // ones; a reply that is not an object changes nothing.
    const SiteJson sent = sentRecord("x");
    SiteJson record = sent;
    jsonMergeReply(record, wire);
    LXFUZZ_CHECK(record.is_object() && record.size() >= sent.size(), "");
    if (reply.is_object()) {
        for (auto it = reply.begin(); it != reply.end(); ++it) {
            const auto merged = record.find(it.key());
            LXFUZZ_CHECK(merged != record.end() && merged->type() == it->type() && jsonText(*merged) == jsonText(*it),
                         it.key());
        }
    } else {
        LXFUZZ_CHECK(record.size() == sent.size(), "");
    }
    for (auto it = record.begin(); it != record.end(); ++it) (void)jsonText(it.value());

    // Sent texts come from module files: the styled record reads back as sent.
    const SiteJson upload = sentRecord(wire);
    const SiteJson back = jsonParse(jsonStyled(upload));
    LXFUZZ_CHECK(jsonMemberText(back, "strtrn") == wire, jsonStyled(upload));
    return 0;
}
