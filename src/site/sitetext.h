#pragma once
// The site's texts on this side of the wire: how a request path is written,
// how a failure reads, how the SiteHost setting names the peer, how a reply's
// bytes become text, and how the site's version compares with ours.
#include <optional>
#include <string>
#include <string_view>

#include <wx/string.h>

// A query value as it travels: its UTF-8 bytes, each one that is not an
// unreserved character (letters, digits, "-", ".", "_", "~") written as "%"
// and two upper-case hex digits. So "#" cannot cut the query short, nor "&"
// and "=" split a value into parameters.
wxString percentEncode(const wxString& value);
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
