// The site client against a stand-in site on 127.0.0.1: the exact bytes of
// each request, how each kind of answer reads, and the bounds on time and size.
#include <gtest/gtest.h>

#include <wx/protocol/http.h>
#include <wx/version.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>

#include "site/NetDBEngine.h"
#include "site/sitejson.h"
#include "standin.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A name the resolver refuses at once, without asking a name server.
const char* const kUnresolvable = "no..such..host";

// Every engine in this file starts from these limits: a 400 ms time-out and a 250 ms pause between
// resolve attempts, so each failure case ends in well under a second.
SiteConfig fastConfig(const wxString& host) {
    SiteConfig c;
    c.host = host;
    c.timeout = 400ms;
    c.resolvePause = 250ms;
    return c;
}

// A call that must end without waiting for any of its limits runs with
// limits far beyond what a loaded machine adds to it, and must end within
// half of one: a wait for a limit fails it, a slow machine does not.
constexpr long kPrompt = -1;
// For kPrompt both limits become 10 s, so a case that should end at once cannot pass by reaching a
// limit. Any other maxMs keeps the short limits of fastConfig and only sets the bound checked
// later: configFor(host, 3000) still times out after 400 ms.
SiteConfig configFor(const wxString& host, long maxMs) {
    SiteConfig c = fastConfig(host);
    if (maxMs == kPrompt) c.timeout = c.resolvePause = 10s;
    return c;
}
// kPrompt is checked against 5000 ms, half of the 10 s limits that configFor sets. Any other value
// is the case's own bound in milliseconds.
long boundOf(long maxMs) { return maxMs == kPrompt ? 5000 : maxMs; }

// Measured on the steady clock, so a change of the wall clock during a test does not move it; the
// result is cut to whole milliseconds.
long msSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The request as wxHTTP words it: HTTP/1.0 request line, our content type,
// its Host header with the port, its User-Agent.
std::string wxRequest(const std::string& path, int port) {
    // The port must be the one the site listens on, because it is part of the Host header. The
    // User-Agent comes from the wxWidgets version that is linked in, so the expected bytes follow
    // whatever version the test is built against.
    return "GET " + path + " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\nHost: 127.0.0.1:" +
           std::to_string(port) + "\r\nUser-Agent: " + wxString(wxVERSION_STRING).ToStdString() + "\r\n\r\n";
}

// Every failure reply begins with this line. The tests append the numeric code and the request
// path to it, each followed by a line break.
const std::string kFailure = "GetError() != wxPROTO_NOERR\n";

}  // namespace

// Every query value travels percent-encoded as UTF-8: only letters, digits
// and "-._~" stay as they are.
TEST(SiteRequests, PathsAndHeadersByteForByte) {
    // Each entry names a call, runs it once on a fresh engine, and gives the path its request line
    // must carry. The host argument is used only by the probe, which passes it to testRequest.
    const struct {
        const char* what;
        std::function<void(NetDBEngine&, const wxString& host)> call;
        std::string path;
    } cases[] = {
        {"version query", [](NetDBEngine& e, const wxString&) { wxString v; e.getLXVersion(v, "ABC", "10.0.8.7"); },
         "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABC&clntvr=10.0.8.7"},
        {"client id and version with signs",
         [](NetDBEngine& e, const wxString&) { wxString v; e.getLXVersion(v, "A&B=C", "10 #8"); },
         "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=A%26B%3DC&clntvr=10%20%238"},
        {"unreserved characters stay", [](NetDBEngine& e, const wxString&) { e.inquireToSite("Az09-._~"); },
         "/get_lx_info/get_lx_info.php?action=Az09-._~"},
        {"space", [](NetDBEngine& e, const wxString&) { e.inquireToSite("a b"); },
         "/get_lx_info/get_lx_info.php?action=a%20b"},
        {"line breaks", [](NetDBEngine& e, const wxString&) { e.inquireToSite("a\r\nb\nc\rd"); },
         "/get_lx_info/get_lx_info.php?action=a%0D%0Ab%0Ac%0Dd"},
        {"signs that would cut or split the query",
         [](NetDBEngine& e, const wxString&) { e.inquireToSite("&b=1?#+\"{}%/"); },
         "/get_lx_info/get_lx_info.php?action=%26b%3D1%3F%23%2B%22%7B%7D%25%2F"},
        {"non-ASCII as UTF-8 bytes", [](NetDBEngine& e, const wxString&) { e.inquireToSite(wxString::FromUTF8("\xC3\xA4")); },
         "/get_lx_info/get_lx_info.php?action=%C3%A4"},
        {"beyond U+FFFF",
         [](NetDBEngine& e, const wxString&) { e.inquireToSite(wxString::FromUTF8("\xF0\x9F\x98\x80")); },
         "/get_lx_info/get_lx_info.php?action=%F0%9F%98%80"},
        {"more parameters", [](NetDBEngine& e, const wxString&) { e.inquireToSite("x", {{"a", "1 2"}, {"b", ""}}); },
         "/get_lx_info/get_lx_info.php?action=x&a=1%202&b="},
        {"two empty values", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", "", ""); },
         "/lxtransl/for_program.php?action=x"},
        {"empty fsound", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", "", "7"); },
         "/lxtransl/for_program.php?action=x&positn=7"},
        {"Cyrillic fsound", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", wxString::FromUTF8("урок"), ""); },
         "/lxtransl/for_program.php?action=x&fsound=%D1%83%D1%80%D0%BE%D0%BA"},
        {"item information",
         [](NetDBEngine& e, const wxString&) { wxString a, b, c; e.getInfoOfItem("lesson 1", 3, a, b, c); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3"},
        {"negative position",
         [](NetDBEngine& e, const wxString&) { wxString a, b, c; e.getInfoOfItem("m", -1, a, b, c); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=m&positn=-1"},
        {"comments window check",
         [](NetDBEngine& e, const wxString&) { e.checkItem(wxString::FromUTF8("урок 1&2"), 3); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=%D1%83%D1%80%D0%BE%D0%BA%201%262&positn=3"},
        {"probe", [](NetDBEngine& e, const wxString& host) { e.testRequest(host); }, "/robots.txt"},
    };
    // A fresh site for each case means requests() holds only this call's traffic, so a retry or a
    // second request fails the size check.
    for (const auto& c : cases) {
        StandInSite site(httpAnswer("200 OK", "{}"));
        NetDBEngine engine(fastConfig(site.host()));
        c.call(engine, site.host());
        const auto requests = site.requests();
        // ASSERT returns from the whole test, so a wrong request count stops the remaining cases
        // as well.
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0], wxRequest(c.path, site.port())) << c.what;
    }
}

// The same path is fetched twice, once by wxHTTP directly with the engine's content type and then
// by the engine. The two captured requests must be identical, which checks the wording that
// wxRequest assumes against the library itself.
TEST(SiteRequests, SameBytesAsWxHttpItself) {
    StandInSite site(httpAnswer("200 OK", "{}"));
    const std::string path = "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=A%20B&clntvr=10.0.8.7";
    {
        wxHTTP http;
        http.SetHeader("Content-type", "text/html; charset=utf-8");
        // wxHTTP takes this time-out in seconds.
        http.SetTimeout(2);
        ASSERT_TRUE(http.Connect("127.0.0.1", static_cast<unsigned short>(site.port())));
        // The stream the call returns is deleted straight away, and deleting a null pointer does
        // nothing. Only the bytes the site received matter here, not whether the fetch succeeded.
        delete http.GetInputStream(path);
    }
    NetDBEngine(fastConfig(site.host())).inquireToSite("get_lx_version", {{"clntid", "A B"}, {"clntvr", "10.0.8.7"}});
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], requests[0]);
}

namespace {

// name -> value of a request's query, each value percent-decoded; a query
// that holds anything but unreserved characters, "%XX", "&" and "=" (or a
// name twice) fails the test.
std::map<std::string, std::string> queryOf(const std::string& request) {
    std::map<std::string, std::string> values;
    // The query lies between the first '?' and the protocol suffix of the request line.
    const size_t start = request.find('?'), end = request.find(" HTTP/1.0\r\n");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    // The EXPECTs above have already failed, so an empty map only keeps the substr below from
    // working on npos.
    if (start == std::string::npos || end == std::string::npos) return values;
    const std::string query = request.substr(start + 1, end - start - 1);
    // Besides unreserved characters, only '%', '&' and '=' may appear, so any sign the engine left
    // unencoded fails here.
    EXPECT_EQ(query.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%&="),
              std::string::npos)
        << query;
    std::istringstream parts(query);
    // The query splits on '&', so "action=x&a=1%202&b=" gives the parts "action=x", "a=1%202" and
    // "b=". The last of these has an empty value.
    for (std::string part; std::getline(parts, part, '&');) {
        // When a part has no '=', eq is npos and eq + 1 wraps to 0. That is why the loop below
        // also tests eq, which leaves the value empty.
        const size_t eq = part.find('=');
        const std::string name = part.substr(0, eq);
        std::string value;
        for (size_t i = eq + 1; eq != std::string::npos && i < part.size(); ++i) {
            // "%XX" needs two characters after the sign; a '%' closer to the end is kept as it is.
            // Worked example for "1%202": at the '%', stoi of "20" in base 16 gives 32, a space,
            // and i skips both digits, so the value is "1 2".
            if (part[i] == '%' && i + 2 < part.size()) {
                value += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += part[i];
            }
        }
        // A name that appears twice is reported instead of being overwritten silently.
        EXPECT_TRUE(values.emplace(name, value).second) << "twice: " << name;
    }
    return values;
}

}  // namespace

// The upload's JSON is one query value: the site reads back exactly the text
// that was sent, whatever signs the sentence holds.
TEST(SiteRequests, UploadReachesTheSiteWhole) {
    StandInSite site(httpAnswer("200 OK", "{}"));
    // The sentence holds '&', '#', '%', '+', '?' and quotes, each of which would cut or change the
    // query if it were left unencoded.
    const std::string stract = "Tom & Jerry #1: 50% + 50% = 100%? \"Yes\"";
    NetDBEngine(fastConfig(site.host()))
        .addSentence("Everyday", 1200, 5400, "Hi.\r\nThere.", wxString::FromUTF8(stract), "Fine.",
                     wxString::FromUTF8("Как дела?"), 1, 2, 0, 0, 0, 0, 7);
    // Every field is a string, numbers included, and strbef keeps its CR LF pair.
    const SiteJson sent = {{"ssound", "Everyday"}, {"isndbg", "1200"},    {"isndfn", "5400"}, {"strbef", "Hi.\r\nThere."},
                           {"stract", stract},     {"straft", "Fine."},   {"strtrn", "Как дела?"}, {"ipicnm", "1"},
                           {"ipic_1", "2"},        {"ipic_2", "0"},       {"ipic_3", "0"},    {"ipic_4", "0"},
                           {"ipic_5", "0"},        {"ilinen", "7"}};
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 is a starts-with test: action comes first and fsound is the next
    // parameter.
    EXPECT_EQ(requests[0].rfind("GET /lxtransl/for_program.php?action=add_new_sentence&fsound=", 0), 0u) << requests[0];
    // The decoded fsound must equal the record dumped with an indent of three, byte for byte.
    // Comparing whole maps also proves that no other parameter was sent.
    const std::map<std::string, std::string> want = {{"action", "add_new_sentence"}, {"fsound", sent.dump(3)}};
    EXPECT_EQ(queryOf(requests[0]), want);
}

TEST(SiteReplies, VersionQueryReadsLXVersionOrNull) {
    // "null" is what the version reads as whenever the reply gives no usable LXVersion member.
    // Worked example for the length case: the object is exactly 18 bytes long, so a Content-Length
    // of 18 cuts off the trailing "tail".
    const struct {
        const char* what;
        StandInAnswer answer;
        const char* version;
    } cases[] = {
        {"version", httpAnswer("200 OK", R"({"LXVersion":"10.0.9.1"})"), "10.0.9.1"},
        {"empty object", httpAnswer("200 OK", "{}"), "null"},
        {"member missing", httpAnswer("200 OK", R"({"Version":"10.0.9.1"})"), "null"},
        {"404", httpAnswer("404 Not Found", R"({"LXVersion":"10.0.9.1"})"), "null"},
        {"500", httpAnswer("500 Internal Server Error", R"({"LXVersion":"10.0.9.1"})"), "null"},
        {"HTML page", httpAnswer("200 OK", "<html><body>It works!</body></html>"), "null"},
        {"array", httpAnswer("200 OK", R"(["10.0.9.1"])"), "null"},
        {"number", httpAnswer("200 OK", R"({"LXVersion":11})"), "11"},
        {"garbage after the object", httpAnswer("200 OK", R"({"LXVersion":"10.0.9.1"}<br>)"), "null"},
        {"301 is no failure: its body is read",
         httpAnswer("301 Moved Permanently", R"({"LXVersion":"10.0.9.2"})", "Location: http://elsewhere.example/\r\n"),
         "10.0.9.2"},
        {"header lines with LF only",
         rawAnswer("HTTP/1.0 200 OK\nContent-Type: application/json\n\n{\"LXVersion\":\"12\"}"),
         "12"},
        {"Content-Length shorter than the body",
         httpAnswer("200 OK", R"({"LXVersion":"13"}tail)", "Content-Length: 18\r\n"),
         "13"},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        // The version starts as "untouched" so that every case shows it being overwritten,
        // failures included.
        wxString version = "untouched";
        // getLXVersion returns true in every case here, even for 404, 500 and an HTML page; only
        // the text tells the cases apart.
        EXPECT_TRUE(NetDBEngine(fastConfig(site.host())).getLXVersion(version, "ABC", "10.0.8.7")) << c.what;
        EXPECT_EQ(version, c.version) << c.what;
    }
}

TEST(SiteReplies, FailuresGiveTheFailureTextWithinTheirBounds) {
    // Hosts named "refusing" and "stalled" in the table are replaced by the host() of these two
    // objects.
    RefusingPort refusing;
    StalledPort stalled;
    // This is the path made from "a b" and the UTF-8 argument. The empty third argument is left
    // out, as in the "empty fsound" case above.
    const std::string path = "/lxtransl/for_program.php?action=a%20b&fsound=%C3%A4";  // as it was sent
    const struct {
        const char* what;
        StandInAnswer answer;
        const char* host;  // instead of the stand-in's address
        // Codes in this table: 6 for an HTTP error or an unreadable status, 3 when no connection
        // is made, 1 for a time-out or a close without an answer, and 2 for a reply that is no
        // HTTP or has an endless header line.
        int code;
        long maxMs;
    } cases[] = {
        {"404", httpAnswer("404 Not Found", "<html>gone</html>"), nullptr, 6, kPrompt},
        {"status that is no number", rawAnswer("HTTP/1.0 abc\r\n\r\n"), nullptr, 6, kPrompt},
        {"no site", rawAnswer(""), "", 3, kPrompt},
        {"SiteHost that names no port", rawAnswer(""), "127.0.0.1:http", 3, kPrompt},
        {"connection refused", rawAnswer(""), "refusing", 3, kPrompt},
        {"connection that never completes", rawAnswer(""), "stalled", 3, 3000},
        {"host that does not resolve: three attempts, two pauses", rawAnswer(""), kUnresolvable, 3, 1500},
        // The stand-in answers after 3 s: anything sooner is the time-out's work.
        {"no answer in time", rawAnswer("HTTP/1.0 200 OK\r\n\r\n{}", 3s), nullptr, 1, 2500},
        {"closed without an answer", rawAnswer(""), nullptr, 1, kPrompt},
        {"not HTTP", rawAnswer("SSH-2.0-OpenSSH_9.2\r\n\r\n"), nullptr, 2, kPrompt},
        {"header lines without end", trickleAnswer("HTTP/1.0 200 OK\r\n", "X-More: yes\r\n", 20ms), nullptr, 1, 1200},
        {"header line without end", trickleAnswer("HTTP/1.0 200 OK\r\nX-Long: ", std::string(8192, 'a'), 1ms), nullptr,
         2, 1200},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        wxString host = site.host();
        if (c.host) host = std::string(c.host) == "refusing" ? refusing.host()
                           : std::string(c.host) == "stalled" ? stalled.host()
                                                               : wxString(c.host);
        const auto start = Clock::now();
        const wxString reply =
            NetDBEngine(configFor(host, c.maxMs)).requestToSite("a b", wxString::FromUTF8("ä"), "");
        const long ms = msSince(start);
        // Worked example for the "404" case: the expected reply is kFailure, then "6", a line
        // break and the path.
        EXPECT_EQ(reply, wxString::FromUTF8((kFailure + std::to_string(c.code) + "\n" + path).c_str())) << c.what;
        EXPECT_LE(ms, boundOf(c.maxMs)) << c.what;
        // Three resolve attempts with two pauses of 250 ms between them take at least 500 ms,
        // which shows that the pauses really happen. The case is picked by the word "pauses" in
        // its description.
        if (std::string(c.what).find("pauses") != std::string::npos) {
            EXPECT_GE(ms, 500) << c.what;
        }
    }
}

TEST(SiteReplies, BodiesAreBoundedInSizeAndTime) {
    // Worked example of the sizes: 3 << 20 is 3 MiB, of which only the first 1 << 20 bytes, 1 MiB,
    // may come back.
    const std::string big(3 << 20, 'a');
    const struct {
        const char* what;
        StandInAnswer answer;
        std::string body;  // the reply text, as UTF-8
        long maxMs;
        // Cases that need no time-out raise this to 10 s, so only the size or the content decides
        // them.
        std::chrono::milliseconds limit = 400ms;
    } cases[] = {
        // Its limit does not cut it short on a loaded machine: the size is the point.
        {"more than 1 MiB: the first MiB", httpAnswer("200 OK", big), big.substr(0, 1 << 20), 25000, 10s},
        {"a body that trickles forever: what came in time", trickleAnswer("HTTP/1.0 200 OK\r\n\r\n{", "a", 10ms), "",
         1200},
        {"bytes that are not UTF-8", httpAnswer("200 OK", "ok\xFF"), "ok\xEF\xBF\xBD", kPrompt, 10s},
        {"a zero byte", httpAnswer("200 OK", std::string("a\0b", 3)), std::string("a\0b", 3), kPrompt, 10s},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        const auto start = Clock::now();
        SiteConfig config = fastConfig(site.host());
        config.timeout = c.limit;
        const wxString reply = NetDBEngine(config).inquireToSite("x");
        const long ms = msSince(start);
        EXPECT_LE(ms, boundOf(c.maxMs)) << c.what;
        // The copy takes the explicit length, so the zero byte and what follows it survive. A copy
        // from data() alone would stop at the zero.
        const wxScopedCharBuffer utf8 = reply.utf8_str();
        const std::string got(utf8.data(), utf8.length());
        // With a 400 ms time-out and one 'a' every 10 ms, the reply is the '{' followed by only
        // 'a's. At least 350 ms must pass first, so the body was read until the limit and not cut
        // early.
        if (c.body.empty()) {  // the trickle: "{" and some of the "a"s, cut by the time-out
            EXPECT_GE(ms, 350) << c.what;
            EXPECT_EQ(got.substr(0, 2), "{a") << c.what;
            EXPECT_EQ(got.find_first_not_of('a', 1), std::string::npos) << c.what;
        } else {
            // Comparing sizes first gives a short message. The plain == keeps a failure from
            // printing a megabyte through EXPECT_EQ.
            EXPECT_EQ(got.size(), c.body.size()) << c.what;
            EXPECT_TRUE(got == c.body) << c.what;
        }
    }
}

// Status 0 stands for "no answer" of any kind. Location is read only on a redirect, whatever its
// case, so a 404 that carries one reports it empty. For an unresolvable host, kPrompt's 10 s pause
// means a second attempt would break the 5 s bound.
TEST(SiteProbe, StatusAndLocation) {
    RefusingPort refusing;
    StalledPort stalled;
    const struct {
        const char* what;
        StandInAnswer answer;
        const char* host;
        int status;
        const char* location;
        long maxMs;
    } cases[] = {
        {"200", httpAnswer("200 OK", "User-agent: *\n"), nullptr, 200, "", kPrompt},
        {"301 with Location",
         httpAnswer("301 Moved Permanently", "", "Location: https://lexorin.example/robots.txt\r\n"),
         nullptr, 301, "https://lexorin.example/robots.txt", kPrompt},
        {"302 with location in lower case", httpAnswer("302 Found", "", "location: /elsewhere\r\n"), nullptr, 302,
         "/elsewhere", kPrompt},
        {"404", httpAnswer("404 Not Found", "", "Location: /not-for-a-failure\r\n"), nullptr, 404, "", kPrompt},
        {"no site", rawAnswer(""), "", 0, "", kPrompt},
        {"connection refused", rawAnswer(""), "refusing", 0, "", kPrompt},
        {"connection that never completes", rawAnswer(""), "stalled", 0, "", 3000},
        // A second attempt would first pause for 10 s.
        {"host that does not resolve: one attempt, no pause", rawAnswer(""), kUnresolvable, 0, "", kPrompt},
        // The stand-in answers after 3 s: anything sooner is the time-out's work.
        {"no answer in time", rawAnswer("HTTP/1.0 200 OK\r\n\r\n", 3s), nullptr, 0, "", 2500},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        wxString host = site.host();
        if (c.host) host = std::string(c.host) == "refusing" ? refusing.host()
                           : std::string(c.host) == "stalled" ? stalled.host()
                                                               : wxString(c.host);
        const auto start = Clock::now();
        const SiteProbeResult r = NetDBEngine(configFor(host, c.maxMs)).testRequest(host);
        const long ms = msSince(start);
        EXPECT_EQ(r.httpStatus, c.status) << c.what;
        EXPECT_EQ(r.location, c.location) << c.what;
        EXPECT_LE(ms, boundOf(c.maxMs)) << c.what;
        // elapsedMs is measured inside the call, so it cannot exceed the time measured around it.
        EXPECT_LE(r.elapsedMs, ms) << c.what;
        // Only the late-answer case has a delay. There elapsedMs must include the wait up to the
        // 400 ms time-out.
        if (c.answer.delay > 0ms) {
            EXPECT_GE(r.elapsedMs, 350) << c.what;  // the whole wait is counted
        }
    }
}

// getInfoOfItem returns false only when actualSentenceE is "not_found". A missing member reads
// "null", and a body that is no JSON or a 404 leaves all three "null" while the call still returns
// true.
TEST(SiteReplies, ItemInformation) {
    const struct {
        const char* what;
        StandInAnswer answer;
        bool found;
        const char *editTime, *english, *translation;
    } cases[] = {
        {"not found",
         httpAnswer("200 OK", R"({"editDateTime":"2015-01-02 10:00:00","actualSentenceE":"not_found",)"
                              R"("actualSentenceR":""})"),
         false, "2015-01-02 10:00:00", "not_found", ""},
        {"found",
         httpAnswer("200 OK", R"({"editDateTime":"2016-03-04 05:06:07","actualSentenceE":"How are you?",)"
                              R"("actualSentenceR":"Как дела?"})"),
         true, "2016-03-04 05:06:07", "How are you?", "Как дела?"},
        {"translation missing", httpAnswer("200 OK", R"({"editDateTime":"x","actualSentenceE":"y"})"), true, "x", "y",
         "null"},
        {"not JSON", httpAnswer("200 OK", "<html></html>"), true, "null", "null", "null"},
        {"404", httpAnswer("404 Not Found", ""), true, "null", "null", "null"},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        // All three strings start empty, so the expected values show that each case writes them.
        wxString editTime, english, translation;
        EXPECT_EQ(NetDBEngine(fastConfig(site.host())).getInfoOfItem("lesson 1", 3, editTime, english, translation),
                  c.found)
            << c.what;
        EXPECT_EQ(editTime, wxString::FromUTF8(c.editTime)) << c.what;
        EXPECT_EQ(english, wxString::FromUTF8(c.english)) << c.what;
        EXPECT_EQ(translation, wxString::FromUTF8(c.translation)) << c.what;
    }
}

TEST(SiteReplies, CommentsWindowCheckGivesTheBodyUnparsedOrFailed) {
    {
        StandInSite site(httpAnswer("200 OK", "not { JSON"));
        // The body comes back as sent, with no parsing, and the path is reported alongside it.
        const SiteItemCheck c = NetDBEngine(fastConfig(site.host())).checkItem("lesson 1", 3);
        EXPECT_FALSE(c.failed);
        EXPECT_EQ(c.body, "not { JSON");
        EXPECT_EQ(c.path, "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3");
    }
    // With no host or an unresolvable one, the call fails with an empty body but still reports the
    // path it would have asked for.
    for (const char* host : {"", kUnresolvable}) {
        const SiteItemCheck c = NetDBEngine(fastConfig(host)).checkItem("lesson 1", 3);
        EXPECT_TRUE(c.failed) << host;
        EXPECT_EQ(c.body, "") << host;
        EXPECT_EQ(c.path, "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3") << host;
    }
    StandInSite notFound(httpAnswer("404 Not Found", "gone"));
    // An HTTP error status counts as a failure too.
    EXPECT_TRUE(NetDBEngine(fastConfig(notFound.host())).checkItem("m", 0).failed);
}

namespace {

// The record the upload tests send, as the site would store and echo it.
SiteJson sentRecord() {
    // These are the values upload() passes, all as strings, as the site would echo them.
    return SiteJson{{"ssound", "Everyday"}, {"isndbg", "1200"},        {"isndfn", "5400"},     {"strbef", "Hi."},
                    {"stract", "How are you?"}, {"straft", "Fine."}, {"strtrn", "Как дела?"}, {"ipicnm", "1"},
                    {"ipic_1", "2"},  {"ipic_2", "0"},   {"ipic_3", "0"}, {"ipic_4", "0"}, {"ipic_5", "0"},
                    {"ilinen", "7"}};
}

wxString upload(const wxString& host) {
    return NetDBEngine(fastConfig(host))
        .addSentence("Everyday", 1200, 5400, "Hi.", "How are you?", "Fine.", wxString::FromUTF8("Как дела?"), 1, 2, 0,
                     0, 0, 0, 7);
}

}  // namespace

// The expected reply is any report followed by the site's reply. Only a field the site sends with
// a different value, or an extra field, is reported; a missing field or an integer given as a
// number is not. A reply that is no JSON is passed through alone.
TEST(SiteUpload, EchoReport) {
    SiteJson changed = sentRecord();
    changed["stract"] = "How are u?";
    SiteJson lacking = sentRecord();
    lacking.erase("ilinen");
    SiteJson extra = sentRecord();
    extra["id"] = 77;
    SiteJson numbers = sentRecord();
    // These two fields come back as JSON integers instead of strings and must still count as
    // equal.
    numbers["isndbg"] = 1200;
    numbers["ilinen"] = 7;
    // This is the indented text the engine sends. It appears in the expected result when the site
    // answers with "ERROR".
    const std::string sentStyled = sentRecord().dump(3);
    const struct {
        const char* what;
        std::string reply;
        std::string reportBeforeReply;
    } cases[] = {
        {"every field as sent", sentRecord().dump(), ""},
        {"one field differs", changed.dump(),
         "ERROR: fields are NOT equal.\nfield : stract\nin map: How are you?\nin res: How are u?\n"},
        {"a field left out", lacking.dump(), ""},
        {"a field more",
         extra.dump(), "ERROR: sizes are NOT equal.\nmap: 14  res: 15\n"
                       "ERROR: fields are NOT equal.\nfield : id\nin map: \nin res: 77\n"},
        {"integers as numbers", numbers.dump(), ""},
        {"not JSON", "<html>?</html>", ""},
    };
    for (const auto& c : cases) {
        StandInSite site(httpAnswer("200 OK", c.reply));
        EXPECT_EQ(upload(site.host()), wxString::FromUTF8((c.reportBeforeReply + c.reply).c_str())) << c.what;
    }
    // When the reply begins with "ERROR", the record that was sent follows it after a line break.
    StandInSite refusing(httpAnswer("200 OK", "ERROR: bad record"));
    EXPECT_EQ(upload(refusing.host()), wxString::FromUTF8(("ERROR: bad record\n" + sentStyled).c_str()));
    // With no host, the failure text carries code 3 and the path with the percent-encoded start of
    // the indented JSON.
    EXPECT_TRUE(upload("").StartsWith(kFailure + "3\n/lxtransl/for_program.php?action=add_new_sentence&fsound=%7B%0A%20"));
}

// checkNewVersion asks for the version only after /robots.txt answered 200. It returns "" when it
// did not ask, "null" when the version script failed, and otherwise the site's version.
TEST(SiteStartUp, VersionIsAskedOnlyAfterAProbeAnswered200) {
    const std::string version = R"({"LXVersion":"10.0.9.1"})";
    const std::string versionPath = "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABC&clntvr=10.0.8.7";
    const struct {
        const char* what;
        std::string probeStatus;  // how /robots.txt is answered
        std::string versionStatus;
        const char* siteVersion;
        size_t requests;
    } cases[] = {
        {"site answers", "200 OK", "200 OK", "10.0.9.1", 2},
        {"redirected probe: not asked", "301 Moved Permanently", "200 OK", "", 1},
        {"no robots.txt: not asked", "404 Not Found", "200 OK", "", 1},
        {"version script fails", "200 OK", "500 Internal Server Error", "null", 2},
    };
    for (const auto& c : cases) {
        // The request line tells the probe apart from the version query. Every answer carries a
        // Location header, so the one-request redirect case shows it is not followed.
        StandInSite site([&](const std::string& request) {
            const bool probe = request.rfind("GET /robots.txt ", 0) == 0;
            return httpAnswer(probe ? c.probeStatus : c.versionStatus, probe ? "" : version, "Location: /x\r\n");
        });
        EXPECT_EQ(checkNewVersion(fastConfig(site.host()), "ABC", "10.0.8.7"), c.siteVersion) << c.what;
        const auto requests = site.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.what;
        // The probe always comes first, even in the cases where it is the only request.
        EXPECT_EQ(requests[0], wxRequest("/robots.txt", site.port())) << c.what;
        if (c.requests > 1) {
            EXPECT_EQ(requests[1], wxRequest(versionPath, site.port())) << c.what;
        }
    }
    const auto start = Clock::now();
    // kPrompt gives 10 s limits, so any pause or retry would break the 5 s bound checked after
    // both calls.
    EXPECT_EQ(checkNewVersion(configFor("", kPrompt), "ABC", "10.0.8.7"), "");
    EXPECT_EQ(checkNewVersion(configFor(kUnresolvable, kPrompt), "ABC", "10.0.8.7"), "");
    EXPECT_LE(msSince(start), boundOf(kPrompt));  // neither waits: no site, and the probe does not retry
}
