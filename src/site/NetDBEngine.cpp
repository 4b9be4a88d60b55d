/*
 * Sends the program's requests to its web site as single HTTP GETs and turns the answers into text
 * or fields. A request builds a path from a script, an action and percent-encoded values, resolves
 * the configured host with pauses between attempts, opens a fresh SiteHttp for the GET and reads
 * the body. A failure becomes a failure text made from the error code and the path. The version,
 * item and upload calls then read the returned text as JSON, while checkItem keeps the raw body
 * and a failure flag.
 */
#include "site/NetDBEngine.h"

#include <map>
#include <optional>
#include <utility>

#include "site/sitehttp.h"
#include "site/sitejson.h"
#include "site/sitetext.h"

namespace {

const char* const kProbePath = "/robots.txt";
const char* const kItemScript = "/lxtransl/for_program.php";
const char* const kInfoScript = "/get_lx_info/get_lx_info.php";

using Clock = std::chrono::steady_clock;

// Only the wait, the body cap and the abandon flag come from the configuration; every other limit
// keeps the SiteLimits default.
SiteLimits limitsOf(const SiteConfig& c) {
    SiteLimits l;
    l.wait = c.timeout;
    l.maxBodyBytes = c.maxReplyBytes;
    l.abandon = c.abandon;
    return l;
}

// Looks the host up, pausing between attempts.
bool resolve(SiteHttp& http, const SiteAddress& address, int attempts, const SiteConfig& config) {
    // There is at least one attempt even when attempts is zero or negative, and the pause (clamped
    // at zero) comes only before the second and later ones: three attempts with a 5000 ms pause
    // wait 10 s besides the look-ups.
    for (int i = 0; i < std::max(1, attempts); ++i) {
        if (i > 0 && !pauseUnlessAbandoned(std::max(config.resolvePause, std::chrono::milliseconds(0)), config.abandon))
            return false;
        if (http.resolve(address)) return true;
        // An abandon seen after a failed look-up ends the loop now instead of after the next
        // pause.
        if (abandoned(config.abandon)) return false;
    }
    return false;
}

// The defaults describe a connection failure, so every early return of fetch reports one without
// setting anything.
struct Answer {
    bool ok = false;
    int error = wxPROTO_CONNERR;
    std::string body;
};

// One GET with the script requests' resolution retries; the body is read.
Answer fetch(const SiteConfig& config, const wxString& wirePath) {
    Answer a;
    const std::optional<SiteAddress> address = parseSiteHost(config.host);
    if (!address) return a;  // no site: no network, a connection failure
    SiteHttp http(limitsOf(config));
    if (!resolve(http, *address, config.resolveAttempts, config)) return a;
    // A failed GET passes on the connection's own code, such as an abort, a network error or a
    // status outside 1xx-3xx.
    if (!http.get(wirePath)) {
        a.error = http.error();
        return a;
    }
    a.ok = true;
    a.error = wxPROTO_NOERR;
    a.body = http.readBody();
    return a;
}

// Names go in as they are, and the action and every value go through percentEncode, in the order
// given: action a with {{"fsound", m}} gives script + "?action=" + enc(a) + "&fsound=" + enc(m).
wxString scriptPath(const char* script, const wxString& action, const SiteParams& more) {
    wxString path = wxString(script) + "?action=" + percentEncode(action);
    for (const auto& [name, value] : more) path += "&" + wxString::FromUTF8(name) + "=" + percentEncode(value);
    return path;
}

wxString sendToScript(const SiteConfig& config, const wxString& path) {
    const Answer a = fetch(config, path);
    if (!a.ok) return siteFailureText(a.error, path);
    return fromUtf8Lenient(a.body);
}

}  // namespace

NetDBEngine::NetDBEngine(SiteConfig config) : config_(std::move(config)) {}

SiteProbeResult NetDBEngine::testRequest(wxString host) {
    const auto start = Clock::now();
    SiteProbeResult r;
    if (const std::optional<SiteAddress> address = parseSiteHost(host)) {
        SiteHttp http(limitsOf(config_));
        if (resolve(http, *address, 1, config_)) {
            // The result of get is not needed: readHead stores the status before judging it, so a
            // 404 is reported as 404, while a failed connection leaves the 0 that get set.
            http.get(kProbePath);
            r.httpStatus = http.status();
            r.location = http.header("Location");
        }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    r.elapsedMs = static_cast<int32_t>(elapsed.count());
    return r;
}

wxString NetDBEngine::requestToSite(wxString action, wxString fsound, wxString positn) {
    SiteParams more;
    if (!fsound.empty()) more.emplace_back("fsound", fsound);
    if (!positn.empty()) more.emplace_back("positn", positn);
    return sendToScript(config_, scriptPath(kItemScript, action, more));
}

wxString NetDBEngine::inquireToSite(wxString action, const SiteParams& more) {
    return sendToScript(config_, scriptPath(kInfoScript, action, more));
}

bool NetDBEngine::getLXVersion(wxString& siteVersion, wxString clientId, wxString version) {
    const wxString reply = inquireToSite("get_lx_version", {{"clntid", clientId}, {"clntvr", version}});
    siteVersion = wxString::FromUTF8(jsonMemberText(jsonParse(wireUtf8(reply)), "LXVersion"));
    return true;
}

bool NetDBEngine::getInfoOfItem(wxString moduleName, int position, wxString& editDateTime, wxString& sentenceE,
                                wxString& sentenceR) {
    const wxString reply = requestToSite("get_info_of_item", moduleName, wxString::Format("%i", position));
    const SiteJson json = jsonParse(wireUtf8(reply));
    editDateTime = wxString::FromUTF8(jsonMemberText(json, "editDateTime"));
    sentenceE = wxString::FromUTF8(jsonMemberText(json, "actualSentenceE"));
    sentenceR = wxString::FromUTF8(jsonMemberText(json, "actualSentenceR"));
    return sentenceE != "not_found";
}

wxString NetDBEngine::addSentence(wxString ssound, int isndbg, int isndfn, wxString strbef, wxString stract,
                                  wxString straft, wxString strtrn, int ipicnm, int ipic_1, int ipic_2, int ipic_3,
                                  int ipic_4, int ipic_5, int ilinen) {
    // Every field goes as text, with numbers in decimal, so the echo can be compared string for
    // string.
    const auto num = [](int v) { return std::to_string(v); };
    const std::map<std::string, std::string> sent = {
        {"ssound", wireUtf8(ssound)}, {"isndbg", num(isndbg)}, {"isndfn", num(isndfn)},
        {"strbef", wireUtf8(strbef)}, {"stract", wireUtf8(stract)}, {"straft", wireUtf8(straft)},
        {"strtrn", wireUtf8(strtrn)}, {"ipicnm", num(ipicnm)}, {"ipic_1", num(ipic_1)},
        {"ipic_2", num(ipic_2)},    {"ipic_3", num(ipic_3)},   {"ipic_4", num(ipic_4)},
        {"ipic_5", num(ipic_5)},    {"ilinen", num(ilinen)}};
    SiteJson record = SiteJson::object();
    for (const auto& [name, text] : sent) record[name] = text;
    // The styled JSON travels as the fsound value; positn is left out because it is empty.
    const wxString sentJson = fromUtf8Lenient(jsonStyled(record));

    const wxString reply = requestToSite("add_new_sentence", sentJson, wxString());
    if (reply.StartsWith("ERROR:")) return reply + "\n" + sentJson;

    jsonMergeReply(record, wireUtf8(reply));
    wxString report;
    // A reply that adds a field, say 15 fields against the 14 sent, shows here; the extra field is
    // then also reported unequal unless its text is empty.
    if (record.size() != sent.size())
        report += wxString::Format("ERROR: sizes are NOT equal.\nmap: %i  res: %i\n", static_cast<int>(sent.size()),
                                   static_cast<int>(record.size()));
    for (auto it = record.begin(); it != record.end(); ++it) {
        const auto inMap = sent.find(it.key());
        const std::string mapText = inMap == sent.end() ? std::string() : inMap->second;
        const std::string resText = jsonText(it.value());
        if (mapText == resText) continue;
        report += "ERROR: fields are NOT equal.\n";
        report += "field : " + fromUtf8Lenient(it.key()) + "\n";
        report += "in map: " + fromUtf8Lenient(mapText) + "\n";
        report += "in res: " + fromUtf8Lenient(resText) + "\n";
    }
    return report + reply;
}

wxString checkNewVersion(const SiteConfig& config, const wxString& clientId, const wxString& version) {
    NetDBEngine engine(config);
    // Only exactly 200 leads on; a redirect or any failure ends with empty text, and the query
    // then opens a second connection with its own resolution attempts.
    if (engine.testRequest(config.host).httpStatus != 200) return wxString();
    wxString siteVersion;
    engine.getLXVersion(siteVersion, clientId, version);
    return siteVersion;
}

SiteItemCheck NetDBEngine::checkItem(wxString moduleName, int position) {
    SiteItemCheck c;
    // Unlike requestToSite, both parameters are always in the path, even when empty, and the path
    // is kept for the window to show.
    c.path = scriptPath(kItemScript, "get_info_of_item",
                        {{"fsound", moduleName}, {"positn", wxString::Format("%i", position)}});
    const Answer a = fetch(config_, c.path);
    c.failed = !a.ok;
    if (a.ok) c.body = fromUtf8Lenient(a.body);
    return c;
}
