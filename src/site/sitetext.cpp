/*
 * Converts between wxString and the forms the site's texts take on the wire: percent-encoded UTF-8
 * query values, the host[:port] setting, reply bytes decoded with U+FFFD for bad sequences, and
 * the version order. The helpers in the anonymous namespace feed these: utf16Units serves the
 * version comparison, allDigits the port check, and wellFormedLength the lenient decoder.
 */
#include "site/sitetext.h"

namespace {

// wxString holds UTF-32 here; the site's escapes and the version order are
// defined on UTF-16 code units.
std::u16string utf16Units(const wxString& s) {
    std::u16string out;
    out.reserve(s.length());
    for (const wxUniChar c : s) {
        const uint32_t v = c.GetValue();
        if (v < 0x10000) {
            out.push_back(static_cast<char16_t>(v));
        } else {
            // A surrogate pair: U+1F600 gives w = 0xF600, so the units are 0xD800 + 0x3D = 0xD83D
            // and 0xDC00 + 0x200 = 0xDE00.
            const uint32_t w = v - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (w >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (w & 0x3FF)));
        }
    }
    return out;
}

bool allDigits(const wxString& s) {
    // An empty port, as in "host:", fails here.
    if (s.empty()) return false;
    for (const wxUniChar c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Length of the well-formed UTF-8 character at s[i] (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
size_t wellFormedLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    size_t len;
    // The second byte's range shuts out overlong forms after E0, surrogates after ED and values
    // above U+10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) len = 2;
    else if (lead == 0xE0) len = 3, lo = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) len = 3;
    else if (lead == 0xED) len = 3, hi = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF) len = 3;
    else if (lead == 0xF0) len = 4, lo = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) len = 4;
    else if (lead == 0xF4) len = 4, hi = 0x8F;
    else return 0;
    if (i + len > s.size()) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t k = 2; k < len; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    return len;
}

}  // namespace

wxString percentEncode(const wxString& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : wireUtf8(value)) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    // Every byte is ASCII by now, so FromAscii loses nothing.
    return wxString::FromAscii(out.data(), out.size());
}

wxString siteFailureText(int error, const wxString& path) {
    return wxString("GetError() != wxPROTO_NOERR\n") + wxString::Format("%i", error) + "\n" + path;
}

std::optional<SiteAddress> parseSiteHost(const wxString& setting) {
    wxString s = setting;
    s.Trim(true).Trim(false);
    if (s.empty()) return std::nullopt;
    SiteAddress a;
    // The search runs from the right, so "a:b:80" gives the host "a:b", which the colon check
    // below refuses.
    const int colon = s.Find(':', true);
    if (colon == wxNOT_FOUND) {
        a.host = s;
        return a;
    }
    a.host = s.Left(colon);
    const wxString port = s.Mid(colon + 1);
    // The five-digit cap keeps ToULong within range; "080" passes as 80, while "0" and "70000"
    // fail the range test.
    if (a.host.empty() || a.host.Find(':') != wxNOT_FOUND || !allDigits(port) || port.length() > 5) return std::nullopt;
    unsigned long n = 0;
    port.ToULong(&n);
    if (n < 1 || n > 65535) return std::nullopt;
    a.port = static_cast<unsigned short>(n);
    return a;
}

wxString fromUtf8Lenient(std::string_view bytes) {
    std::string clean;
    clean.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t len = wellFormedLength(bytes, i);
        if (len == 0) {
            clean += "\xEF\xBF\xBD";
            // Only one byte is skipped at a time: E2 82 followed by 'A' gives two U+FFFD, then
            // 'A'.
            ++i;
        } else {
            clean.append(bytes.substr(i, len));
            i += len;
        }
    }
    return wxString::FromUTF8(clean.data(), clean.size());
}

std::string wireUtf8(const wxString& s) {
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

bool isSiteVersionNewer(const wxString& siteVersion, const wxString& ownVersion) {
    // UTF-16 order differs from code point order only above U+FFFF, where surrogate units
    // D800-DFFF sort below U+E000-U+FFFF.
    return utf16Units(siteVersion) > utf16Units(ownVersion);
}
