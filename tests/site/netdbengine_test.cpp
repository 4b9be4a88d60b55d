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
    c.resolvePause = 100ms;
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
        {"beyond U+FFFF", [](NetDBEngine& e, const wxString&) { e.inquireToSite(wxString::FromUTF8("\xF0\x9F\x98\x80")); },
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
