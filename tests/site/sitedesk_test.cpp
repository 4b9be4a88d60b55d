// The site desk: calls made on its worker and reported with their tickets, and
// an end that never waits for the network, whatever the site does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "site/sitedesk.h"
#include "standin.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the desk reported, from its worker.
class Reports {
public:
    SiteDesk::Report sink() {
        return [this](SiteReport r) {
            std::lock_guard<std::mutex> lock(m_);
            got_.push_back(std::move(r));
            cv_.notify_all();
        };
    }
    std::vector<SiteReport> waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, 60s, [&] { return got_.size() >= n; });
        return got_;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m_);
        return got_.size();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<SiteReport> got_;
};

bool eventually(const std::function<bool()>& done) {
    const auto end = Clock::now() + 60s;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

SiteCommand versionCommand(const wxString& host, std::chrono::milliseconds limit) {
    SiteCommand c;
    c.kind = SiteCommand::Kind::Version;
    c.site.host = host;
    c.site.timeout = limit;
    c.clientId = "ABC";
    c.version = "10.0.8.7";
    return c;
}

}  // namespace

TEST(SiteDeskWork, EachCommandIsReportedWithItsTicketInOrder) {
    StandInSite site([](const std::string& request) {
        if (request.rfind("GET /robots.txt ", 0) == 0) return httpAnswer("200 OK", "");
        if (request.find("get_lx_version") != std::string::npos) return httpAnswer("200 OK", R"({"LXVersion":"10.0.9.1"})");
        return httpAnswer("200 OK", "item answer");
    });
    Reports reports;
    SiteDesk desk(reports.sink());
    SiteCommand check;
    check.kind = SiteCommand::Kind::ItemCheck;
    check.site.host = site.host();
    check.moduleName = "lesson 1";
    check.position = 3;
    const unsigned long first = desk.send(versionCommand(site.host(), 10s));
    const unsigned long second = desk.send(check);
    const unsigned long third = desk.send(versionCommand("", 10s));  // no site: not asked

    const std::vector<SiteReport> got = reports.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].ticket, first);
    EXPECT_EQ(got[0].kind, SiteCommand::Kind::Version);
    EXPECT_EQ(got[0].siteVersion, "10.0.9.1");
    EXPECT_EQ(got[1].ticket, second);
    EXPECT_EQ(got[1].kind, SiteCommand::Kind::ItemCheck);
    EXPECT_FALSE(got[1].item.failed);
    EXPECT_EQ(got[1].item.body, "item answer");
    EXPECT_EQ(got[1].item.path, "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3");
    EXPECT_EQ(got[2].ticket, third);
    EXPECT_EQ(got[2].siteVersion, "");
    EXPECT_TRUE(eventually([&] { return desk.busy() == 0; }));
    EXPECT_EQ(site.requests().size(), 3u);
}

// Whatever the site does, the call under way is abandoned and the commands
// behind it dropped when the desk ends: its limits are an hour here, so a desk
// that waited for the network would hold the test for an hour.
TEST(SiteDeskWork, EndingNeverWaitsForTheNetwork) {
    StandInSite silent(heldAnswer(httpAnswer("200 OK", "")));
    StandInSite slow(trickleAnswer("HTTP/1.0 200 OK\r\n", "X-More: yes\r\n", 100ms));
    StalledPort stalled;
    const int stalledBefore = stalled.connecting();  // its own filling connection
    const struct {
        const char* what;
        wxString host;
        std::function<bool()> underWay;  // the call has reached the site
    } cases[] = {
        {"accepts and never answers", silent.host(), [&] { return silent.holding() == 1; }},
        {"answers a header line at a time, for ever", slow.host(), [&] { return slow.requests().size() == 1; }},
        {"never completes the connection", stalled.host(), [&] { return stalled.connecting() > stalledBefore; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        auto desk = std::make_unique<SiteDesk>(reports.sink());
        desk->send(versionCommand(c.host, 1h));
        desk->send(versionCommand(c.host, 1h));
        ASSERT_TRUE(eventually(c.underWay));
        EXPECT_EQ(desk->busy(), 2u);
        const auto start = Clock::now();
        desk.reset();
        EXPECT_LT(Clock::now() - start, 10s);
        EXPECT_EQ(reports.count(), 0u) << "nothing is reported after the end";
    }
    EXPECT_EQ(silent.requests().size(), 1u) << "the second command was dropped";
}
