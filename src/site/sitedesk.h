#pragma once
// The site desk: the program's calls to its web site, made on a worker of
// their own so that no window ever waits for the network. The GUI thread sends
// a command (what to ask, with the site's address and limits); the worker
// makes the call and hands the report to the report function (on the worker:
// the owner passes it to the GUI thread). Commands are served one at a time,
// in their order.
//
// Ending the desk abandons the call under way at its next look (every wait of
// a call looks at least every 50 ms) and drops the commands not yet started;
// no report comes after the destructor. A name look-up that the resolver
// keeps is left to end on its own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "site/NetDBEngine.h"

struct SiteCommand {
    enum class Kind { Version, ItemCheck };
    Kind kind = Kind::Version;
    SiteConfig site;  // its abandon flag is the desk's own
    // Version: the probe, then (on 200) the version query with these.
    wxString clientId, version;
    // ItemCheck: the comments window's question about one sentence.
    wxString moduleName;
    int position = 0;
};

struct SiteReport {
    unsigned long ticket = 0;  // the command's, as send() gave it
    SiteCommand::Kind kind = SiteCommand::Kind::Version;
    wxString siteVersion;  // Version: as checkNewVersion gives it (empty: not asked)
    SiteItemCheck item;    // ItemCheck
};

class SiteDesk {
public:
    using Report = std::function<void(SiteReport)>;
    explicit SiteDesk(Report report);
    ~SiteDesk();
    SiteDesk(const SiteDesk&) = delete;
    SiteDesk& operator=(const SiteDesk&) = delete;

    // Queues a command; its ticket comes back with its report.
    unsigned long send(SiteCommand command);
    // Commands waiting or being served (tests wait for 0).
    size_t busy();

private:
    void Entry();

    Report m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<unsigned long, SiteCommand>> m_commands;
    unsigned long m_lastTicket = 0;
    bool m_serving = false;
    bool m_end = false;
    std::atomic<bool> m_abandon{false};
    std::thread m_thread;
};
