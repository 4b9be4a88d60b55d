#pragma once
// The program's client of its web site: plain HTTP GETs to two scripts with
// JSON or text answers. Every call is synchronous and shows nothing; failures
// come back as texts and values. The program makes its calls on the site desk's
// worker (site/sitedesk.h), never on the GUI thread: a call may take its limits
// several times over (look-up, connect, header, body). With no site configured
// every call returns at once without touching the network.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

// Where the site is and how long a call may wait.
struct SiteConfig {
    wxString host;                                   // SiteHost: "host" or "host:port"; empty = no site
    std::chrono::milliseconds timeout{10000};        // the look-up, connecting, the answer header, the body: each at most this
    std::chrono::milliseconds resolvePause{5000};    // between attempts to resolve the host name
    int resolveAttempts = 3;                         // for the script requests; the probe tries once
    size_t maxReplyBytes = 1 << 20;                  // a longer body is cut here
    const std::atomic<bool>* abandon = nullptr;      // once set, the call ends at its next look (a failure)
};

// Query parameters after "action": names as they are, values percent-encoded.
using SiteParams = std::vector<std::pair<std::string, wxString>>;

struct SiteProbeResult {
    int32_t elapsedMs = 0;  // from the start of the probe until the connection is closed
    int httpStatus = 0;     // the answer's status; 0 when no answer came
    wxString location;      // the answer's "Location" header
};

// The comments window's check of a sentence on the site (reduced request).
struct SiteItemCheck {
    wxString path;        // the request path as sent, as the window shows it
    bool failed = true;   // no answer ("Unable to connect!" for the learner)
    wxString body;        // the answer's body as text, not parsed
};

class NetDBEngine {
public:
    explicit NetDBEngine(SiteConfig config = {});

    // GET "/robots.txt" on host (callers pass the SiteHost setting); one
    // resolution attempt; the body is not read.
    SiteProbeResult testRequest(wxString host);
    // The item script: "?action=" + action, then "&fsound=" and "&positn="
    // when their values are not empty; every value percent-encoded. The
    // answer's body, or a failure text starting "GetError() != wxPROTO_NOERR\n"
    // with the path as sent.
    wxString requestToSite(wxString action, wxString fsound, wxString positn);
    // The information script with "?action=" + action and the further
    // parameters; answer as requestToSite.
    wxString inquireToSite(wxString action, const SiteParams& more = {});
    // siteVersion = the answer's "LXVersion" ("null" when missing or on any
    // failure). Always true.
    bool getLXVersion(wxString& siteVersion, wxString clientId, wxString version);
    // The site's edit time, English text and translation of a module's
    // sentence ("null" for what the answer lacks). False when the site says
    // "not_found".
    bool getInfoOfItem(wxString moduleName, int position, wxString& editDateTime, wxString& sentenceE,
                       wxString& sentenceR);
    // Uploads one sentence record and checks the site's echo: the echo itself
    // when every field came back as sent, otherwise "ERROR: ..." lines before
    // it; an "ERROR:" answer comes back with the sent JSON after it.
    wxString addSentence(wxString ssound, int isndbg, int isndfn, wxString strbef, wxString stract, wxString straft,
                         wxString strtrn, int ipicnm, int ipic_1, int ipic_2, int ipic_3, int ipic_4, int ipic_5,
                         int ilinen);
    // The comments window's request: item information for a module's
    // sentence, the answer's body not parsed.
    SiteItemCheck checkItem(wxString moduleName, int position);

private:
    SiteConfig config_;
};

// The start-up's question to the site: probe the configured host and, only
// when it answers exactly 200, ask for the newest version. The site's version
// text ("null" when its answer had none), or empty when it was not asked (no
// site, unreachable, any other status).
wxString checkNewVersion(const SiteConfig& config, const wxString& clientId, const wxString& version);
