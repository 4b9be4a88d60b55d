// The start-up's question to the site and what the learner sees of it: with a
// stand-in site reporting a newer version, the help button carries the notice
// and opens the site's page; the requests are those the site expects, byte
// for byte. Without a site, no request and the help page beside the program.
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/tooltip.h>
#include <wx/version.h>

#include "app/startup.h"
#include "site/standin.h"
#include "ui/learning_support.h"
#include "ui/resources.h"

namespace {

bool sameImage(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
    const wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
    return std::equal(ia.GetData(), ia.GetData() + size_t(ia.GetWidth()) * ia.GetHeight() * 3, ib.GetData());
}

wxString toolTip(wxWindow* w) { return w->GetToolTip() ? w->GetToolTip()->GetTip() : wxString(); }

StandInSite::Responder siteWithVersion(const std::string& version) {
    return [version](const std::string& request) {
        if (request.rfind("GET /robots.txt ", 0) == 0) return httpAnswer("200 OK", "User-agent: *\nDisallow:\n");
        return httpAnswer("200 OK", "{\"LXVersion\":\"" + version + "\"}", "Content-Type: application/json\r\n");
    };
}

class SiteStartTest : public LearnTest {
protected:
    void SetUp() override {
        LearnTest::SetUp();
        settings.sLXClientID = L"ABCDEFGHIJKLMNOPQRSTUV";
        const int m = db->addModule("Lesson.mp3");
        db->addSentence(m, "", "one two", "");
    }
    void open() {
        openLearn();
        win->browser = [this](const wxString& url) {
            opened.push_back(url);
            return true;
        };
    }
    std::string request(int port, const std::string& path) const {
        return "GET " + path + " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\nHost: 127.0.0.1:" +
               std::to_string(port) + "\r\nUser-Agent: " + wxString(wxVERSION_STRING).ToStdString() + "\r\n\r\n";
    }
    std::vector<wxString> opened;
};

}  // namespace

TEST_F(SiteStartTest, ANewerVersionOnTheSiteShowsTheNoticeAndTheButtonOpensTheSite) {
    StandInSite site(siteWithVersion("10.0.9.1"));
    settings.sSiteHost = site.host().ToStdWstring();
    askSiteVersion(settings);
    EXPECT_EQ(settings.sSiteVersion, L"10.0.9.1");
    const std::vector<std::string> want = {
        request(site.port(), "/robots.txt"),
        request(site.port(),
                "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABCDEFGHIJKLMNOPQRSTUV&clntvr=10.0.8.7"),
    };
    EXPECT_EQ(site.requests(), want);

    open();
    EXPECT_TRUE(sameImage(win->btnGoToSite->GetBitmapLabel(), lxBitmap("Bmps/Record2.png")));
    EXPECT_EQ(toolTip(win->btnGoToSite), "There is new version of 'Lexorin'.\nClick to go to the site.");
    clickButton(win->btnGoToSite);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], site.host().Prepend("http://") + "/v_10_00_00_57.php");
    EXPECT_EQ(site.requests().size(), 2u) << "the page is the browser's business";
}

TEST_F(SiteStartTest, NoNoticeWhenTheSiteHasNoNewerVersionOrIsNotThere) {
    struct Case {
        const char* name;
        std::function<wxString()> host;  // SiteHost for the case
        std::wstring siteVersion;        // what the start-up keeps
    };
    StandInSite same(siteWithVersion("10.0.8.7"));
    StandInSite older(siteWithVersion("10.0.8.10"));
    StandInSite moved([](const std::string&) { return httpAnswer("301 Moved Permanently", "", "Location: http://x/\r\n"); });
    RefusingPort refusing;
    const Case cases[] = {
        {"the same version", [&] { return same.host(); }, L"10.0.8.7"},
        {"10.0.8.10 sorts before 10.0.8.7", [&] { return older.host(); }, L"10.0.8.10"},
        {"a probe answered 301: no question", [&] { return moved.host(); }, L""},
        {"nobody listening", [&] { return refusing.host(); }, L""},
        {"no site", [] { return wxString(); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.sSiteHost = c.host().ToStdWstring();
        settings.sSiteVersion.clear();
        askSiteVersion(settings);
        EXPECT_EQ(settings.sSiteVersion, c.siteVersion);
        open();
        EXPECT_TRUE(sameImage(win->btnGoToSite->GetBitmapLabel(), lxBitmap("Bmps/faq01.png")));
        EXPECT_EQ(toolTip(win->btnGoToSite), "Get online help");
        closeWindow();
        dbDeals.openDB(db->file());
    }
    EXPECT_EQ(moved.requests().size(), 1u) << "only the probe";
}

TEST_F(SiteStartTest, WithoutASiteTheHelpButtonOpensTheShippedHelpPage) {
    askSiteVersion(settings);
    EXPECT_TRUE(settings.sSiteVersion.empty());
    open();
    clickButton(win->btnGoToSite);
    ASSERT_EQ(opened.size(), 1u);
    const wxFileName page(wxGetCwd() + "/Data/Help.htm");
    ASSERT_TRUE(page.FileExists());
    EXPECT_EQ(opened[0], wxFileName::FileNameToURL(page));
}
