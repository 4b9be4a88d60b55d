#pragma once
// One bounded HTTP exchange with the site on top of wxHTTP. wxHTTP writes the
// request (its request line form, its headers, its Host header); the answer is
// read here, because wxHTTP's own reader waits as long as the peer keeps
// sending and keeps every byte of an endless header line.
#include <chrono>
#include <string>

#include <wx/protocol/http.h>

// What one exchange may cost.
struct SiteLimits {
    std::chrono::milliseconds wait{10000};  // connecting; the whole answer header; the whole body
    size_t maxHeadBytes = 64 * 1024;        // longer: not an answer we read (protocol error)
    size_t maxBodyBytes = 1 << 20;          // the rest of a longer body is not read
};

class SiteHttp : public wxHTTP {
public:
    explicit SiteHttp(const SiteLimits& limits) : limits_(limits) {}

    // GET for path on the address given to Connect(host, port). On the GUI
    // thread the wait blocks (no events are dispatched meanwhile). False, with
    // GetError(): wxPROTO_CONNERR no connection, wxPROTO_NETERR the answer
    // header did not come whole in time, wxPROTO_PROTERR not an HTTP answer,
    // wxPROTO_NOFILE a status other than 1xx-3xx (GetResponse() has it).
    bool get(const wxString& path);
    // The body of the answer get() accepted: until the peer closes, until
    // Content-Length, until the size limit, or until the wait is over,
    // whichever comes first.
    std::string readBody();

private:
    using Clock = std::chrono::steady_clock;
    bool connectBounded();
    void sendRequest(const wxString& path);
    bool readHead();
    // Some bytes, or 0 when the peer closed, failed or the deadline passed.
    size_t readSome(char* buf, size_t cap, Clock::time_point deadline);

    SiteLimits limits_;
    std::string pending_;  // body bytes that arrived with the header
};
