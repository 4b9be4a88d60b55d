#pragma once
// A stand-in for the product web site on 127.0.0.1 with a free port. It keeps
// the raw bytes of every request and answers as the test says: at once, late,
// when the test lets it, or a trickle that never ends. It serves one
// connection at a time and stops with the object (a trickle also stops by
// itself after kMaxTrickle).
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

struct StandInAnswer {
    std::string bytes;                         // sent as they are, then the connection is closed
    std::chrono::milliseconds delay{0};        // before anything is sent
    std::string trickle;                       // after bytes: this piece again and again ...
    std::chrono::milliseconds trickleEvery{0}; // ... once per this time, until the client goes
    bool held = false;                         // nothing is sent before StandInSite::release()
};

// "HTTP/1.0 <status>\r\n" + headers + "\r\n" + body.
StandInAnswer httpAnswer(const std::string& status, const std::string& body, const std::string& headers = "");
// Bytes as they are, after a delay.
StandInAnswer rawAnswer(const std::string& bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
// Bytes, then a piece again and again.
StandInAnswer trickleAnswer(const std::string& bytes, const std::string& piece, std::chrono::milliseconds every);
// The answer, sent once the test releases the site.
StandInAnswer heldAnswer(StandInAnswer answer);

class StandInSite {
public:
    using Responder = std::function<StandInAnswer(const std::string& request)>;
    explicit StandInSite(Responder responder);
    explicit StandInSite(StandInAnswer answer);
    ~StandInSite();
    StandInSite(const StandInSite&) = delete;
    StandInSite& operator=(const StandInSite&) = delete;

    int port() const { return port_; }
    // The SiteHost setting that names this site.
    wxString host() const { return wxString::Format("127.0.0.1:%d", port_); }
    std::vector<std::string> requests() const;
    // Held answers go out (those waiting now and every later one).
    void release();
    // Requests read whose held answer has not gone out.
    int holding() const { return holding_; }

    static constexpr std::chrono::seconds kMaxTrickle{20};

private:
    void serve();
    void handle(int fd);
    // False when the site stops or the client went away.
    bool sendAll(int fd, const std::string& bytes);
    bool pause(std::chrono::milliseconds d);

    Responder responder_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int releasePipe_[2] = {-1, -1};
    std::atomic<int> holding_{0};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that is bound but not listening: connecting is refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int port() const { return port_; }
    wxString host() const { return wxString::Format("127.0.0.1:%d", port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that listens with its backlog full and never accepts:
// the kernel drops every further SYN, so a connection never completes (as a
// host behind a firewall that drops). The filling connections are its own.
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    int port() const { return port_; }
    // Connection attempts to it still waiting for an answer to their SYN
    // (its own filling one among them), as /proc/net/tcp lists them.
    int connecting() const;
    wxString host() const { return wxString::Format("127.0.0.1:%d", port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};
