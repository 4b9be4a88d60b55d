#pragma once
// The site's texts on this side of the wire: how a request path is written,
// how a failure reads, how the SiteHost setting names the peer, how a reply's
// bytes become text, and how the site's version compares with ours.
#include <optional>
#include <string>
#include <string_view>

#include <wx/string.h>

// Every space, line feed and carriage return becomes "%20"; nothing else is touched.
wxString encodeSpaces(const wxString& path);
// Every UTF-16 code unit of 128 or more becomes "\u" and four upper-case hex
// digits (a character beyond U+FFFF is written as its surrogate pair).
wxString encodeNonAscii(const wxString& path);
// "GetError() != wxPROTO_NOERR\n" + code + "\n" + path: a request that failed.
wxString siteFailureText(int error, const wxString& path);

// The SiteHost setting: "host" (port 80) or "host:port". Empty, or not of
// that form (a port that is not a number from 1 to 65535, an empty host,
// several colons): no site.
struct SiteAddress {
    wxString host;
    unsigned short port = 0;  // 0: the HTTP default, and a Host header without a port
};
std::optional<SiteAddress> parseSiteHost(const wxString& setting);

// Bytes as UTF-8 text; a byte sequence that is not well-formed UTF-8 becomes
// U+FFFD instead of emptying the whole text.
wxString fromUtf8Lenient(std::string_view bytes);
std::string wireUtf8(const wxString& s);

// True when the site reports a newer version than ours: the two texts compared
// as plain strings of UTF-16 code units (no numeric reading of the dotted
// parts, so "10.0.8.10" is older than "10.0.8.7" and "null" newer than both).
bool isSiteVersionNewer(const wxString& siteVersion, const wxString& ownVersion);
