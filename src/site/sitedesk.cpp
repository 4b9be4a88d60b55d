/*
 * Runs site commands one at a time on a thread of its own. send queues a command under the mutex
 * with a fresh ticket and wakes the worker, which serves it unlocked and reports it locked. The
 * destructor marks the end, drops the queue, abandons the call under way and joins.
 */
#include "site/sitedesk.h"

#include <utility>

SiteDesk::SiteDesk(Report report) : m_report(std::move(report)) {
    m_thread = std::thread([this] { Entry(); });
}

SiteDesk::~SiteDesk() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_end = true;
        m_commands.clear();
    }
    // This is set after the end is marked, so a call abandoned now can only end in a report that
    // the worker then drops.
    m_abandon = true;
    m_wake.notify_all();
    m_thread.join();
}

unsigned long SiteDesk::send(SiteCommand command) {
    // The desk's flag replaces any the caller set, so the destructor can stop every command.
    command.site.abandon = &m_abandon;
    std::lock_guard<std::mutex> lock(m_mutex);
    const unsigned long ticket = ++m_lastTicket;
    m_commands.emplace_back(ticket, std::move(command));
    m_wake.notify_all();
    return ticket;
}

size_t SiteDesk::busy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.size() + (m_serving ? 1 : 0);
}

void SiteDesk::Entry() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_end || !m_commands.empty(); });
        if (m_end) return;
        auto [ticket, command] = std::move(m_commands.front());
        m_commands.pop_front();
        m_serving = true;
        lock.unlock();

        SiteReport report;
        report.ticket = ticket;
        report.kind = command.kind;
        switch (command.kind) {
            case SiteCommand::Kind::Version:
                report.siteVersion = checkNewVersion(command.site, command.clientId, command.version);
                break;
            case SiteCommand::Kind::ItemCheck:
                report.item = NetDBEngine(command.site).checkItem(command.moduleName, command.position);
                break;
        }

        lock.lock();
        // Reported under the lock: the destructor cannot pass between the
        // test for the end and the report, so nothing is reported after it.
        if (!m_end) m_report(std::move(report));
        m_serving = false;
    }
}
