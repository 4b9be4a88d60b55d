#include "standin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Port 0 lets the kernel pick a free port, which getsockname then reads back into port. A failed
// socket or bind throws, so callers never get a descriptor below zero.
int boundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

// The "\r\n" added after headers is the blank line that ends them, so each header passed in must
// end in its own "\r\n". For example, httpAnswer("200 OK", "x") gives "HTTP/1.0 200 OK\r\n\r\nx".
StandInAnswer httpAnswer(const std::string& status, const std::string& body, const std::string& headers) {
    StandInAnswer a;
    a.bytes = "HTTP/1.0 " + status + "\r\n" + headers + "\r\n" + body;
    return a;
}

StandInAnswer rawAnswer(const std::string& bytes, std::chrono::milliseconds delay) {
    StandInAnswer a;
    a.bytes = bytes;
    a.delay = delay;
    return a;
}

StandInAnswer trickleAnswer(const std::string& bytes, const std::string& piece, std::chrono::milliseconds every) {
    StandInAnswer a;
    a.bytes = bytes;
    a.trickle = piece;
    a.trickleEvery = every;
    return a;
}

StandInAnswer heldAnswer(StandInAnswer answer) {
    answer.held = true;
    return answer;
}

// Each request, whatever it holds, gets a copy of the same answer.
StandInSite::StandInSite(StandInAnswer answer)
    : StandInSite([answer](const std::string&) { return answer; }) {}

StandInSite::StandInSite(Responder responder) : responder_(std::move(responder)) {
    listenFd_ = boundSocket(port_);
    // Both pipes exist before the thread starts, because serve and handle poll them from their
    // first loop.
    if (::listen(listenFd_, 8) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0 || ::pipe2(releasePipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("listen");
    thread_ = std::thread([this] { serve(); });
}

StandInSite::~StandInSite() {
    const char c = 0;
    (void)!::write(stopPipe_[1], &c, 1);
    // The stop byte is never read. From now on every poll of the stop pipe in serve, handle,
    // sendAll and pause returns at once, so join does not wait for a held answer or a trickle.
    thread_.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    ::close(releasePipe_[0]);
    ::close(releasePipe_[1]);
}

void StandInSite::release() {
    const char c = 0;
    (void)!::write(releasePipe_[1], &c, 1);
}

std::vector<std::string> StandInSite::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Returns true only when the whole of d passes with no stop. False means the site is stopping, and
// callers return without sending.
bool StandInSite::pause(std::chrono::milliseconds d) {
    pollfd p{stopPipe_[0], POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(d.count())) == 0;
}

void StandInSite::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A failed poll, such as one cut short by a signal, is retried. The stop pipe is checked
        // before accept, so a stop wins even when a client is waiting.
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        // The socket is non-blocking, so recv and send never stall. All waiting happens in poll,
        // where the stop pipe can end it.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        // The next accept comes only after handle returns, so a second client waits in the listen
        // backlog meanwhile.
        handle(fd);
        ::close(fd);
    }
}

void StandInSite::handle(int fd) {
    // The request: everything up to the blank line (a GET has no body).
    std::string request;
    // Reading stops at the blank line, after 5 seconds, or when the client closes or fails. A
    // partial or empty request is still recorded and answered.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // The 100 ms timeout lets the 5-second limit be checked even when nothing arrives.
        if (::poll(p, 2, 100) < 0) continue;
        if (p[1].revents) return;
        if (!p[0].revents) continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const StandInAnswer answer = responder_(request);
    if (answer.held) {
        // The release byte stays in the pipe: every later answer goes at once.
        ++holding_;
        pollfd p[2] = {{releasePipe_[0], POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // With no timeout, poll returns without an error only once one of the pipes holds a byte,
        // so only failures loop.
        while (::poll(p, 2, -1) < 0) {
        }
        --holding_;
        if (p[1].revents) return;
    }
    // A stop during the delay drops the answer unsent.
    if (answer.delay.count() > 0 && !pause(answer.delay)) return;
    if (!sendAll(fd, answer.bytes)) return;
    if (answer.trickle.empty()) return;
    // A trickle lasts at most kMaxTrickle even while the client keeps reading. It ends sooner when
    // sendAll fails because the client has gone or the site is stopping.
    const auto end = std::chrono::steady_clock::now() + kMaxTrickle;
    while (std::chrono::steady_clock::now() < end)
        if (!pause(answer.trickleEvery) || !sendAll(fd, answer.trickle)) return;
}

// Each pass waits up to a second for room, gives up on a stop, an error or a hang-up, and adds
// whatever send took to done. MSG_NOSIGNAL makes a closed peer an error return instead of a
// SIGPIPE.
bool StandInSite::sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        pollfd p[2] = {{fd, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(p, 2, 1000) < 0) continue;
        if (p[1].revents) return false;
        if (p[0].revents & (POLLERR | POLLHUP)) return false;
        if (!(p[0].revents & POLLOUT)) continue;
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Bound but never listening, so a connect to this port is refused.
RefusingPort::RefusingPort() { fd_ = boundSocket(port_); }

RefusingPort::~RefusingPort() { ::close(fd_); }

StalledPort::StalledPort() {
    fd_ = boundSocket(port_);
    // Backlog 0: one connection waiting to be accepted fills the queue, and
    // Linux then drops the SYNs of the next ones.
    if (::listen(fd_, 0) != 0) throw std::runtime_error("listen");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // Both connects are non-blocking and return before the handshake, so their results are
    // ignored. By the comment above, the first fills the queue and the second's SYN goes
    // unanswered, leaving it in SYN_SENT.
    for (int i = 0; i < 2; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (c < 0) throw std::runtime_error("socket");
        (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(c);
    }
}

StalledPort::~StalledPort() {
    for (const int c : fillers_) ::close(c);
    ::close(fd_);
}

// The first line of /proc/net/tcp is a header and is skipped. Each remote address is matched in
// the file's hexadecimal form, with the port as four upper-case hex digits: port 8080 gives
// ":1F90". Matching on remote counts attempts from any local port, this port's own filler among
// them.
int StalledPort::connecting() const {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    char want[16];
    snprintf(want, sizeof want, "0100007F:%04X", port_);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (remote == want && state == "02") ++n;  // SYN_SENT
    }
    return n;
}
