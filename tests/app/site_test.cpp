// The start-up's question to the site and what the learner sees of it: the
// question goes to the site desk and the main window never waits for it; the
// help button carries the notice once a newer version is reported, whether
// the answer comes before the window is built or after, and opens the site's
// page. The requests are those the site expects, byte for byte. Without a
// site, no request and the help page beside the program.
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/tooltip.h>
#include <wx/version.h>

#include "app/startup.h"
#include "ui/CommentsFrame.h"
#include "site/standin.h"
#include "ui/learning_support.h"
#include "ui/resources.h"

namespace {

using namespace std::chrono_literals;

bool sameImage(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
    const wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
    return std::equal(ia.GetData(), ia.GetData() + size_t(ia.GetWidth()) * ia.GetHeight() * 3, ib.GetData());
}

wxString toolTip(wxWindow* w) { return w->GetToolTip() ? w->GetToolTip()->GetTip() : wxString(); }

StandInAnswer versionAnswer(const std::string& version) {
    return httpAnswer("200 OK", "{\"LXVersion\":\"" + version + "\"}", "Content-Type: application/json\r\n");
}

StandInSite::Responder siteWithVersion(const std::string& version, bool holdTheProbe = false) {
    return [version, holdTheProbe](const std::string& request) {
        if (request.rfind("GET /robots.txt ", 0) == 0) {
            const StandInAnswer ok = httpAnswer("200 OK", "User-agent: *\nDisallow:\n");
            return holdTheProbe ? heldAnswer(ok) : ok;
        }
        return versionAnswer(version);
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
    void TearDown() override {
        desk.reset();
        LearnTest::TearDown();
    }
    // As the start-up asks: the answer is posted to the GUI thread and handed
    // to the window when there is one. limit: of each phase of each request.
    void ask(const wxString& host, std::chrono::milliseconds limit = 1h) {
        settings.sSiteHost = host.ToStdWstring();
        askSiteVersion(desk, settings, [this](SiteReport r) {
            wxTheApp->CallAfter([this, r] {
                ++answers;
                takeSiteVersion(settings, win, r.siteVersion);
            });
        }, limit);
    }
    void open() {
        openLearn();
        win->createSideWindows();
        win->setBrowser([this](const wxString& url) {
            opened.push_back(url);
            return true;
        });
    }
    bool showsNotice() {
        return sameImage(win->btnGoToSite->GetBitmapLabel(), lxBitmap("Bmps/Record2.png")) &&
               toolTip(win->btnGoToSite) == "There is new version of 'Lexorin'.\nClick to go to the site.";
    }
    bool showsHelp() {
        return sameImage(win->btnGoToSite->GetBitmapLabel(), lxBitmap("Bmps/faq01.png")) &&
               toolTip(win->btnGoToSite) == "Get online help";
    }
    std::string request(int port, const std::string& path) const {
        return "GET " + path + " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\nHost: 127.0.0.1:" +
               std::to_string(port) + "\r\nUser-Agent: " + wxString(wxVERSION_STRING).ToStdString() + "\r\n\r\n";
    }
    std::unique_ptr<SiteDesk> desk;
    int answers = 0;
    std::vector<wxString> opened;
};

}  // namespace

TEST_F(SiteStartTest, AnAnswerBeforeTheWindowShowsTheNoticeAndTheButtonOpensTheSite) {
    StandInSite site(siteWithVersion("10.0.9.1"));
    ask(site.host());
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    EXPECT_EQ(settings.sSiteVersion, L"10.0.9.1");
    const std::vector<std::string> want = {
        request(site.port(), "/robots.txt"),
        request(site.port(),
                "/get_lx_info/get_lx_info.php?action=get_lx_version&clntid=ABCDEFGHIJKLMNOPQRSTUV&clntvr=10.0.8.7"),
    };
    EXPECT_EQ(site.requests(), want);

    open();
    EXPECT_TRUE(showsNotice());
    clickButton(win->btnGoToSite);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], site.host().Prepend("http://") + "/v_10_00_00_57.php");
    EXPECT_EQ(site.requests().size(), 2u) << "the page is the browser's business";
}

TEST_F(SiteStartTest, AnAnswerAfterTheWindowIsUpShowsTheNoticeThen) {
    StandInSite site(siteWithVersion("10.0.9.1", true));
    ask(site.host());
    ASSERT_TRUE(waitFor([&] { return site.holding() == 1; }));
    open();
    EXPECT_TRUE(win->IsShown());
    EXPECT_EQ(desk->busy(), 1u) << "the window came while the site had not answered";
    EXPECT_TRUE(showsHelp());
    site.release();
    EXPECT_TRUE(waitFor([&] { return showsNotice(); }));
    EXPECT_EQ(settings.sSiteVersion, L"10.0.9.1");
}

// A site that never answers, one whose connection never completes and one
// that answers a header line at a time: the window is up and usable while the
// question is under way, and its end does not wait for the site either.
TEST_F(SiteStartTest, TheWindowNeverWaitsForTheSite) {
    StandInSite silent(heldAnswer(httpAnswer("200 OK", "")));
    StandInSite slow(trickleAnswer("HTTP/1.0 200 OK\r\n", "X-More: yes\r\n", 100ms));
    StalledPort stalled;
    const int stalledBefore = stalled.connecting();
    const struct {
        const char* what;
        wxString host;
        std::function<bool()> underWay;
    } cases[] = {
        {"accepts and never answers", silent.host(), [&] { return silent.holding() == 1; }},
        {"answers slowly", slow.host(), [&] { return slow.requests().size() == 1; }},
        {"never completes the connection", stalled.host(), [&] { return stalled.connecting() > stalledBefore; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ask(c.host);
        ASSERT_TRUE(waitFor(c.underWay));
        open();
        EXPECT_TRUE(win->IsShownOnScreen());
        clickButton(win->btnShowCmnt);  // the window answers the learner meanwhile
        EXPECT_TRUE(waitFor([&] { return win->commentsWindow() && win->commentsWindow()->IsShown(); }));
        EXPECT_EQ(desk->busy(), 1u);
        EXPECT_TRUE(showsHelp());
        closeWindow();
        desk.reset();  // the program's end: the question is abandoned
        EXPECT_EQ(answers, 0);
        dbDeals.openDB(db->file());
    }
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.sSiteVersion = L"untouched";
        answers = 0;
        open();
        ask(c.host());
        ASSERT_TRUE(waitFor([&] { return answers == 1; }));
        EXPECT_EQ(settings.sSiteVersion, c.siteVersion);
        EXPECT_TRUE(showsHelp());
        closeWindow();
        dbDeals.openDB(db->file());
    }
    EXPECT_EQ(moved.requests().size(), 1u) << "only the probe";
}

TEST_F(SiteStartTest, WithoutASiteNothingIsAskedAndTheHelpButtonOpensTheShippedHelpPage) {
    for (const char* host : {"", "  ", "127.0.0.1:0"}) {
        ask(host);
        EXPECT_FALSE(desk) << "no worker for no site: " << host;
    }
    EXPECT_TRUE(settings.sSiteVersion.empty());
    open();
    clickButton(win->btnGoToSite);
    ASSERT_EQ(opened.size(), 1u);
    const wxFileName page(wxGetCwd() + "/Data/Help.htm");
    ASSERT_TRUE(page.FileExists());
    EXPECT_EQ(opened[0], wxFileName::FileNameToURL(page));
}
