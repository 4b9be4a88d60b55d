#pragma once
// One bounded HTTP/1.0 exchange with the site over a plain socket. Every phase
// has its own limit: looking up the host name, connecting (a host that drops
// the connection attempt would otherwise hold the caller for the kernel's two
// minutes of retries), the whole answer header, the body. Whoever owns the
// calling thread can abandon the exchange at any moment: every wait looks at
// the flag at least every kAbandonLook.
//
// The request is the one the site has always received from wxHTTP, byte for
// byte: "GET <path> HTTP/1.0", then Content-type, Host and User-Agent.
#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <wx/protocol/protocol.h>
#include <wx/string.h>

#include "site/sitetext.h"

// What one exchange may cost.
struct SiteLimits {
    std::chrono::milliseconds wait{10000};  // each of: the look-up, connecting, the answer header, the body
    size_t maxHeadBytes = 64 * 1024;        // longer: not an answer we read (protocol error)
    size_t maxBodyBytes = 1 << 20;          // the rest of a longer body is not read
    const std::atomic<bool>* abandon = nullptr;  // once set, every wait ends at once
};

inline constexpr std::chrono::milliseconds kAbandonLook{50};

// True when the waits of an exchange should end: the flag is set.
inline bool abandoned(const std::atomic<bool>* flag) { return flag && flag->load(std::memory_order_relaxed); }
// Sleeps for d, or less when the flag gets set meanwhile. False when it was.
bool pauseUnlessAbandoned(std::chrono::milliseconds d, const std::atomic<bool>* flag);

class SiteHttp {
public:
    explicit SiteHttp(const SiteLimits& limits) : limits_(limits) {}
    ~SiteHttp();
    SiteHttp(const SiteHttp&) = delete;
    SiteHttp& operator=(const SiteHttp&) = delete;

    // Looks up the address's host (a numeric address at once, a name within
    // the wait). False, with error() wxPROTO_CONNERR, when it has no IPv4
    // address or the look-up did not end in time.
    bool resolve(const SiteAddress& address);
    // GET for path (sent as UTF-8) on the resolved address. False, with
    // error(): wxPROTO_CONNERR no connection, wxPROTO_NETERR the answer header
    // did not come whole in time, wxPROTO_PROTERR not an HTTP answer,
    // wxPROTO_NOFILE a status other than 1xx-3xx (status() has it),
    // wxPROTO_ABRT abandoned.
    bool get(const wxString& path);
    // The body of the answer get() accepted: until the peer closes, until
    // Content-Length, until the size limit, or until the wait is over,
    // whichever comes first.
    std::string readBody();
    void close();

    int error() const { return error_; }
    int status() const { return status_; }
    // An answer header's value (names compared without case); empty when absent.
    wxString header(const wxString& name) const;

private:
    using Clock = std::chrono::steady_clock;
    bool connect(Clock::time_point deadline);
    bool sendAll(const std::string& bytes, Clock::time_point deadline);
    bool readHead();
    // Waits until the socket is ready for events (poll flags) or the deadline
    // passes or the exchange is abandoned.
    bool waitFor(short events, Clock::time_point deadline);
    // Some bytes, or 0 when the peer closed, failed or the deadline passed.
    size_t readSome(char* buf, size_t cap, Clock::time_point deadline);

    SiteLimits limits_;
    std::vector<std::string> addresses_;  // IPv4 addresses as 4 bytes each, in the resolver's order
    unsigned short port_ = 80;
    wxString hostHeader_;
    int fd_ = -1;
    int error_ = wxPROTO_CONNERR;
    int status_ = 0;
    std::vector<std::pair<wxString, wxString>> headers_;  // the answer's
    std::string pending_;  // body bytes that arrived with the header
};
