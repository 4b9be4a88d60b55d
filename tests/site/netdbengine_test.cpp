// The site client against a stand-in site on 127.0.0.1: the exact bytes of
// each request, how each kind of answer reads, and the bounds on time and size.
#include <gtest/gtest.h>

#include <wx/protocol/http.h>
#include <wx/version.h>

#include <chrono>
#include <functional>

#include "site/NetDBEngine.h"
#include "site/sitejson.h"
#include "standin.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A name the resolver refuses at once, without asking a name server.
const char* const kUnresolvable = "no..such..host";

SiteConfig fastConfig(const wxString& host) {
    SiteConfig c;
    c.host = host;
    c.timeout = 400ms;
    c.resolvePause = 250ms;
    return c;
}

long msSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The request as wxHTTP words it: HTTP/1.0 request line, our content type,
// its Host header with the port, its User-Agent.
std::string wxRequest(const std::string& path, int port) {
    return "GET " + path + " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\nHost: 127.0.0.1:" +
           std::to_string(port) + "\r\nUser-Agent: " + wxString(wxVERSION_STRING).ToStdString() + "\r\n\r\n";
}

const std::string kFailure = "GetError() != wxPROTO_NOERR\n";

}  // namespace

TEST(SiteRequests, PathsAndHeadersByteForByte) {
    const struct {
        const char* what;
        std::function<void(NetDBEngine&, const wxString& host)> call;
        std::string path;
    } cases[] = {
        {"version query", [](NetDBEngine& e, const wxString&) { wxString v; e.getLXVersion(v, "ABC", "10.0.8.7"); },
         "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABC&clntvr=10.0.8.7"},
        {"space", [](NetDBEngine& e, const wxString&) { e.inquireToSite("a b"); },
         "/get_lx_info/get_lx_info.php?action=a%20b"},
        {"line breaks", [](NetDBEngine& e, const wxString&) { e.inquireToSite("a\r\nb\nc\rd"); },
         "/get_lx_info/get_lx_info.php?action=a%20%20b%20c%20d"},
        {"non-ASCII and the signs that travel as they are",
         [](NetDBEngine& e, const wxString&) { e.inquireToSite(wxString::FromUTF8("\xC3\xA4&b=1?#+\"{}%")); },
         "/get_lx_info/get_lx_info.php?action=\\u00E4&b=1?#+\"{}%"},
        {"beyond U+FFFF",
         [](NetDBEngine& e, const wxString&) { e.inquireToSite(wxString::FromUTF8("\xF0\x9F\x98\x80")); },
         "/get_lx_info/get_lx_info.php?action=\\uD83D\\uDE00"},
        {"two empty values", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", "", ""); },
         "/lxtransl/for_program.php?action=x"},
        {"empty fsound", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", "", "7"); },
         "/lxtransl/for_program.php?action=x&positn=7"},
        {"Cyrillic fsound", [](NetDBEngine& e, const wxString&) { e.requestToSite("x", wxString::FromUTF8("урок"), ""); },
         "/lxtransl/for_program.php?action=x&fsound=\\u0443\\u0440\\u043E\\u043A"},
        {"item information",
         [](NetDBEngine& e, const wxString&) { wxString a, b, c; e.getInfoOfItem("lesson 1", 3, a, b, c); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3"},
        {"negative position",
         [](NetDBEngine& e, const wxString&) { wxString a, b, c; e.getInfoOfItem("m", -1, a, b, c); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=m&positn=-1"},
        {"comments window check: only spaces encoded",
         [](NetDBEngine& e, const wxString&) { e.checkItem(wxString::FromUTF8("урок 1"), 3); },
         "/lxtransl/for_program.php?action=get_info_of_item&fsound=урок%201&positn=3"},
        {"probe", [](NetDBEngine& e, const wxString& host) { e.testRequest(host); }, "/robots.txt"},
    };
    for (const auto& c : cases) {
        StandInSite site(httpAnswer("200 OK", "{}"));
        NetDBEngine engine(fastConfig(site.host()));
        c.call(engine, site.host());
        const auto requests = site.requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0], wxRequest(c.path, site.port())) << c.what;
    }
}

TEST(SiteRequests, SameBytesAsWxHttpItself) {
    StandInSite site(httpAnswer("200 OK", "{}"));
    const std::string path = "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=A%20B&clntvr=10.0.8.7";
    {
        wxHTTP http;
        http.SetHeader("Content-type", "text/html; charset=utf-8");
        http.SetTimeout(2);
        ASSERT_TRUE(http.Connect("127.0.0.1", static_cast<unsigned short>(site.port())));
        delete http.GetInputStream(path);
    }
    NetDBEngine(fastConfig(site.host())).inquireToSite("get_lx_version&clntid=A B&clntvr=10.0.8.7");
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], requests[0]);
}

TEST(SiteRequests, UploadTravelsAsStyledJsonWithBothEncodings) {
    StandInSite site(httpAnswer("200 OK", "{}"));
    NetDBEngine(fastConfig(site.host()))
        .addSentence("Everyday", 1200, 5400, "Hi.", "How are you?", "Fine.", wxString::FromUTF8("Как дела?"), 1, 2, 0,
                     0, 0, 0, 7);
    const std::string json =
        "{%20%20%20%20\"ilinen\":%20\"7\",%20%20%20%20\"ipic_1\":%20\"2\",%20%20%20%20\"ipic_2\":%20\"0\","
        "%20%20%20%20\"ipic_3\":%20\"0\",%20%20%20%20\"ipic_4\":%20\"0\",%20%20%20%20\"ipic_5\":%20\"0\","
        "%20%20%20%20\"ipicnm\":%20\"1\",%20%20%20%20\"isndbg\":%20\"1200\",%20%20%20%20\"isndfn\":%20\"5400\","
        "%20%20%20%20\"ssound\":%20\"Everyday\",%20%20%20%20\"stract\":%20\"How%20are%20you?\","
        "%20%20%20%20\"straft\":%20\"Fine.\",%20%20%20%20\"strbef\":%20\"Hi.\","
        "%20%20%20%20\"strtrn\":%20\"\\u041A\\u0430\\u043A%20\\u0434\\u0435\\u043B\\u0430?\"%20}";
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], wxRequest("/lxtransl/for_program.php?action=add_new_sentence&fsound=" + json, site.port()));
}

TEST(SiteReplies, VersionQueryReadsLXVersionOrNull) {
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
        wxString version = "untouched";
        EXPECT_TRUE(NetDBEngine(fastConfig(site.host())).getLXVersion(version, "ABC", "10.0.8.7")) << c.what;
        EXPECT_EQ(version, c.version) << c.what;
    }
}

TEST(SiteReplies, FailuresGiveTheFailureTextWithinTheirBounds) {
    RefusingPort refusing;
    const std::string path = "/lxtransl/for_program.php?action=a%20b&fsound=ä";  // before the \u step
    const struct {
        const char* what;
        StandInAnswer answer;
        const char* host;  // instead of the stand-in's address
        int code;
        long maxMs;
    } cases[] = {
        {"404", httpAnswer("404 Not Found", "<html>gone</html>"), nullptr, 6, 300},
        {"status that is no number", rawAnswer("HTTP/1.0 abc\r\n\r\n"), nullptr, 6, 300},
        {"no site", rawAnswer(""), "", 3, 100},
        {"SiteHost that names no port", rawAnswer(""), "127.0.0.1:http", 3, 100},
        {"connection refused", rawAnswer(""), "refusing", 3, 300},
        {"host that does not resolve: three attempts, two pauses", rawAnswer(""), kUnresolvable, 3, 1500},
        {"no answer in time", rawAnswer("HTTP/1.0 200 OK\r\n\r\n{}", 3s), nullptr, 1, 1200},
        {"closed without an answer", rawAnswer(""), nullptr, 1, 300},
        {"not HTTP", rawAnswer("SSH-2.0-OpenSSH_9.2\r\n\r\n"), nullptr, 2, 300},
        {"header lines without end", trickleAnswer("HTTP/1.0 200 OK\r\n", "X-More: yes\r\n", 20ms), nullptr, 1, 1200},
        {"header line without end", trickleAnswer("HTTP/1.0 200 OK\r\nX-Long: ", std::string(8192, 'a'), 1ms), nullptr,
         2, 1200},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        wxString host = site.host();
        if (c.host) host = std::string(c.host) == "refusing" ? refusing.host() : wxString(c.host);
        const auto start = Clock::now();
        const wxString reply =
            NetDBEngine(fastConfig(host)).requestToSite("a b", wxString::FromUTF8("ä"), "");
        const long ms = msSince(start);
        EXPECT_EQ(reply, wxString::FromUTF8((kFailure + std::to_string(c.code) + "\n" + path).c_str())) << c.what;
        EXPECT_LE(ms, c.maxMs) << c.what;
        if (std::string(c.what).find("pauses") != std::string::npos) {
            EXPECT_GE(ms, 500) << c.what;
        }
    }
}

TEST(SiteReplies, BodiesAreBoundedInSizeAndTime) {
    const std::string big(3 << 20, 'a');
    const struct {
        const char* what;
        StandInAnswer answer;
        std::string body;  // the reply text, as UTF-8
        long maxMs;
    } cases[] = {
        {"more than 1 MiB: the first MiB", httpAnswer("200 OK", big), big.substr(0, 1 << 20), 2000},
        {"a body that trickles forever: what came in time", trickleAnswer("HTTP/1.0 200 OK\r\n\r\n{", "a", 10ms), "",
         1200},
        {"bytes that are not UTF-8", httpAnswer("200 OK", "ok\xFF"), "ok\xEF\xBF\xBD", 300},
        {"a zero byte", httpAnswer("200 OK", std::string("a\0b", 3)), std::string("a\0b", 3), 300},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        const auto start = Clock::now();
        const wxString reply = NetDBEngine(fastConfig(site.host())).inquireToSite("x");
        const long ms = msSince(start);
        EXPECT_LE(ms, c.maxMs) << c.what;
        const wxScopedCharBuffer utf8 = reply.utf8_str();
        const std::string got(utf8.data(), utf8.length());
        if (c.body.empty()) {  // the trickle: "{" and some of the "a"s, cut by the time-out
            EXPECT_GE(ms, 350) << c.what;
            EXPECT_EQ(got.substr(0, 2), "{a") << c.what;
            EXPECT_EQ(got.find_first_not_of('a', 1), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(got.size(), c.body.size()) << c.what;
            EXPECT_TRUE(got == c.body) << c.what;
        }
    }
}

TEST(SiteProbe, StatusAndLocation) {
    RefusingPort refusing;
    const struct {
        const char* what;
        StandInAnswer answer;
        const char* host;
        int status;
        const char* location;
        long maxMs;
    } cases[] = {
        {"200", httpAnswer("200 OK", "User-agent: *\n"), nullptr, 200, "", 300},
        {"301 with Location",
         httpAnswer("301 Moved Permanently", "", "Location: https://lexorin.example/robots.txt\r\n"),
         nullptr, 301, "https://lexorin.example/robots.txt", 300},
        {"302 with location in lower case", httpAnswer("302 Found", "", "location: /elsewhere\r\n"), nullptr, 302,
         "/elsewhere", 300},
        {"404", httpAnswer("404 Not Found", "", "Location: /not-for-a-failure\r\n"), nullptr, 404, "", 300},
        {"no site", rawAnswer(""), "", 0, "", 100},
        {"connection refused", rawAnswer(""), "refusing", 0, "", 300},
        {"host that does not resolve: one attempt, no pause", rawAnswer(""), kUnresolvable, 0, "", 200},
        {"no answer in time", rawAnswer("HTTP/1.0 200 OK\r\n\r\n", 3s), nullptr, 0, "", 1200},
    };
    for (const auto& c : cases) {
        StandInSite site(c.answer);
        wxString host = site.host();
        if (c.host) host = std::string(c.host) == "refusing" ? refusing.host() : wxString(c.host);
        const auto start = Clock::now();
        const SiteProbeResult r = NetDBEngine(fastConfig(host)).testRequest(host);
        const long ms = msSince(start);
        EXPECT_EQ(r.httpStatus, c.status) << c.what;
        EXPECT_EQ(r.location, c.location) << c.what;
        EXPECT_LE(ms, c.maxMs) << c.what;
        EXPECT_LE(r.elapsedMs, ms) << c.what;
        if (c.answer.delay > 0ms) {
            EXPECT_GE(r.elapsedMs, 350) << c.what;  // the whole wait is counted
        }
    }
}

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
        const SiteItemCheck c = NetDBEngine(fastConfig(site.host())).checkItem("lesson 1", 3);
        EXPECT_FALSE(c.failed);
        EXPECT_EQ(c.body, "not { JSON");
        EXPECT_EQ(c.path, "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3");
    }
    for (const char* host : {"", kUnresolvable}) {
        const SiteItemCheck c = NetDBEngine(fastConfig(host)).checkItem("lesson 1", 3);
        EXPECT_TRUE(c.failed) << host;
        EXPECT_EQ(c.body, "") << host;
        EXPECT_EQ(c.path, "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3") << host;
    }
    StandInSite notFound(httpAnswer("404 Not Found", "gone"));
    EXPECT_TRUE(NetDBEngine(fastConfig(notFound.host())).checkItem("m", 0).failed);
}

namespace {

// The record the upload tests send, as the site would store and echo it.
SiteJson sentRecord() {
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

TEST(SiteUpload, EchoReport) {
    SiteJson changed = sentRecord();
    changed["stract"] = "How are u?";
    SiteJson lacking = sentRecord();
    lacking.erase("ilinen");
    SiteJson extra = sentRecord();
    extra["id"] = 77;
    SiteJson numbers = sentRecord();
    numbers["isndbg"] = 1200;
    numbers["ilinen"] = 7;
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
    StandInSite refusing(httpAnswer("200 OK", "ERROR: bad record"));
    EXPECT_EQ(upload(refusing.host()), wxString::FromUTF8(("ERROR: bad record\n" + sentStyled).c_str()));
    EXPECT_TRUE(upload("").StartsWith(kFailure + "3\n/lxtransl/for_program.php?action=add_new_sentence&fsound={%20"));
}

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
        StandInSite site([&](const std::string& request) {
            const bool probe = request.rfind("GET /robots.txt ", 0) == 0;
            return httpAnswer(probe ? c.probeStatus : c.versionStatus, probe ? "" : version, "Location: /x\r\n");
        });
        EXPECT_EQ(checkNewVersion(fastConfig(site.host()), "ABC", "10.0.8.7"), c.siteVersion) << c.what;
        const auto requests = site.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.what;
        EXPECT_EQ(requests[0], wxRequest("/robots.txt", site.port())) << c.what;
        if (c.requests > 1) {
            EXPECT_EQ(requests[1], wxRequest(versionPath, site.port())) << c.what;
        }
    }
    const auto start = Clock::now();
    EXPECT_EQ(checkNewVersion(fastConfig(""), "ABC", "10.0.8.7"), "");
    EXPECT_EQ(checkNewVersion(fastConfig(kUnresolvable), "ABC", "10.0.8.7"), "");
    EXPECT_LE(msSince(start), 200);  // neither waits: no site, and the probe does not retry
}
