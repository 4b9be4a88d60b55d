/*
 * Speaks just enough HTTP/1.0 over non-blocking IPv4 sockets to make one GET and read its answer,
 * with no wait that cannot be abandoned. A caller resolves first, then calls get (connect, send,
 * read the header), then readBody. Each step has its own deadline of limits_.wait, and each wait
 * polls in slices no longer than kAbandonLook, looking at the abandon flag between them. The
 * outcome is kept in error_ as a wxPROTO code; get runs only while it shows no error and addresses
 * are known.
 */
#include "site/sitehttp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/version.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A look-up of a host name that the caller may stop waiting for.
struct LookUp {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> addresses;
};

// The host's IPv4 addresses (4 bytes each). getaddrinfo has no time limit of
// its own: it runs on a thread of its own, which the caller leaves behind when
// the wait is over; it ends when the resolver gives up.
std::vector<std::string> lookUpHost(const std::string& host, Clock::time_point deadline,
                                    const std::atomic<bool>* abandon) {
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        return {std::string(reinterpret_cast<const char*>(&numeric), 4)};
    // The job is shared with the detached thread, which may outlive this call and still write its
    // result.
    auto job = std::make_shared<LookUp>();
    try {
        std::thread([job, host] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            std::vector<std::string> addresses;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
                for (const addrinfo* a = found; a; a = a->ai_next) {
                    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
                    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                    addresses.emplace_back(reinterpret_cast<const char*>(&in->sin_addr), 4);
                }
                freeaddrinfo(found);
            }
            std::lock_guard<std::mutex> lock(job->mutex);
            job->addresses = std::move(addresses);
            job->finished = true;
            job->done.notify_all();
        }).detach();
    } catch (...) {  // no thread to be had: no address
        return {};
    }
    std::unique_lock<std::mutex> lock(job->mutex);
    // Waiting in slices of at most kAbandonLook notices the abandon flag within one slice; the
    // loop also absorbs spurious wake-ups.
    while (!job->finished && !abandoned(abandon)) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        job->done.wait_until(lock, std::min(deadline, now + kAbandonLook));
    }
    // A look-up finishing after the deadline or the abandon is dropped: the caller gets no
    // address.
    return job->finished ? job->addresses : std::vector<std::string>();
}

int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Poll never sleeps past one look: a deadline seconds away gives kAbandonLook, and one already
    // passed gives 0.
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, kAbandonLook.count()));
}

}  // namespace

bool pauseUnlessAbandoned(std::chrono::milliseconds d, const std::atomic<bool>* flag) {
    const auto end = Clock::now() + d;
    // Returns true once the whole pause has passed, and false as soon as the flag is seen, even
    // before any sleep.
    while (!abandoned(flag)) {
        const auto now = Clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kAbandonLook));
    }
    return false;
}

SiteHttp::~SiteHttp() { close(); }

void SiteHttp::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SiteHttp::resolve(const SiteAddress& address) {
    // Marked failed first, so a failed look-up leaves get refusing to run.
    error_ = wxPROTO_CONNERR;
    // Port 0 means none was named and connects to 80; port 8080 gives a Host header of host:8080,
    // while a named 80 gives the host alone.
    port_ = address.port ? address.port : 80;
    // As wxHTTP words it: the port only when one was named and it is not 80.
    hostHeader_ = address.host;
    if (address.port && address.port != 80) hostHeader_ << ":" << address.port;
    addresses_ = lookUpHost(wireUtf8(address.host), Clock::now() + limits_.wait, limits_.abandon);
    if (addresses_.empty()) return false;
    error_ = wxPROTO_NOERR;
    return true;
}

// A passed deadline returns false without touching error_, an abort sets wxPROTO_ABRT, a poll
// error other than EINTR fails, and a poll that times out loops to look again.
bool SiteHttp::waitFor(short events, Clock::time_point deadline) {
    for (;;) {
        if (abandoned(limits_.abandon)) {
            error_ = wxPROTO_ABRT;
            return false;
        }
        if (Clock::now() >= deadline) return false;
        pollfd p{fd_, events, 0};
        const int n = ::poll(&p, 1, msUntil(deadline));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool SiteHttp::connect(Clock::time_point deadline) {
    // Addresses are tried in order, and one refused at once or whose pending connect ends in an
    // error gives way to the next; a timeout or abort while waiting ends the whole try, since all
    // share one deadline.
    for (const std::string& a : addresses_) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port_);
        std::memcpy(&peer.sin_addr, a.data(), 4);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return true;
        if (errno != EINPROGRESS) continue;
        if (!waitFor(POLLOUT, deadline)) break;
        int failure = 0;
        socklen_t len = sizeof failure;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &len) == 0 && failure == 0) return true;
    }
    close();
    return false;
}

bool SiteHttp::sendAll(const std::string& bytes, Clock::time_point deadline) {
    for (size_t done = 0; done < bytes.size();) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the write fails with an error
        // instead.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool SiteHttp::get(const wxString& path) {
    // Cleared first so a reused object never reports the last request's status, headers or body.
    status_ = 0;
    headers_.clear();
    pending_.clear();
    if (error_ != wxPROTO_NOERR || addresses_.empty()) return false;
    if (!connect(Clock::now() + limits_.wait)) {
        if (error_ != wxPROTO_ABRT) error_ = wxPROTO_CONNERR;
        return false;
    }
    const std::string request = "GET " + wireUtf8(path) + " HTTP/1.0\r\n" +
                                "Content-type: text/html; charset=utf-8\r\n" + "Host: " + wireUtf8(hostHeader_) +
                                "\r\n" + "User-Agent: " + wireUtf8(wxVERSION_STRING) + "\r\n\r\n";
    if (!sendAll(request, Clock::now() + limits_.wait)) {
        if (error_ != wxPROTO_ABRT) error_ = wxPROTO_NETERR;
        return false;
    }
    return readHead();
}

size_t SiteHttp::readSome(char* buf, size_t cap, Clock::time_point deadline) {
    for (;;) {
        // Zero stands for a timeout, an abort, a closed connection and an error alike; only error_
        // tells an abort apart.
        if (!waitFor(POLLIN, deadline)) return 0;
        const ssize_t n = ::recv(fd_, buf, cap, 0);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return 0;
    }
}

bool SiteHttp::readHead() {
    const auto deadline = Clock::now() + limits_.wait;
    std::string head;
    std::vector<std::string> lines;
    size_t lineStart = 0, scanned = 0;
    bool ended = false;
    char buf[4096];
    while (!ended) {
        // scanned keeps its place across reads, so appended bytes are searched once; a line ends
        // at LF with a trailing CR dropped, and the first empty line ends the header, with what
        // follows kept as the body's start.
        for (; scanned < head.size(); ++scanned) {
            if (head[scanned] != '\n') continue;
            std::string line = head.substr(lineStart, scanned - lineStart);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lineStart = scanned + 1;
            if (line.empty()) {
                pending_ = head.substr(lineStart);
                ended = true;
                break;
            }
            lines.push_back(std::move(line));
        }
        if (ended) break;
        // Checked before each read, so the header may pass maxHeadBytes by up to one 4096-byte
        // read before it is refused.
        if (head.size() > limits_.maxHeadBytes) {
            error_ = wxPROTO_PROTERR;
            return false;
        }
        const size_t n = readSome(buf, sizeof buf, deadline);
        if (n == 0) {
            if (error_ != wxPROTO_ABRT) error_ = wxPROTO_NETERR;
            return false;
        }
        head.append(buf, n);
    }
    if (pending_.size() > limits_.maxBodyBytes) pending_.resize(limits_.maxBodyBytes);

    // The status line, read as wxHTTP reads it: the token after the version;
    // its first digit decides success (1xx-3xx), its number is the status.
    if (lines.empty() || lines[0].find("HTTP/") == std::string::npos) {
        error_ = wxPROTO_PROTERR;
        return false;
    }
    std::vector<std::string> tokens;
    // Splits at single spaces, skipping the empty pieces that runs of spaces make: "HTTP/1.1 404
    // Not Found" gives HTTP/1.1, 404, Not and Found.
    for (size_t i = 0; i < lines[0].size();) {
        const size_t end = std::min(lines[0].find(' ', i), lines[0].size());
        if (end > i) tokens.push_back(lines[0].substr(i, end - i));
        i = end + 1;
    }
    const std::string token = tokens.size() > 1 ? tokens[1] : std::string();
    int code = 0;
    // At most nine digits, so code cannot overflow an int; reading stops at the first non-digit,
    // so "200OK" gives 200.
    for (size_t i = 0; i < token.size() && i < 9 && token[i] >= '0' && token[i] <= '9'; ++i)
        code = code * 10 + (token[i] - '0');
    status_ = code;
    // The status stays set when judged a failure: 404 leaves status_ 404 with wxPROTO_NOFILE, and
    // an empty token leaves 0.
    if (token.empty() || token[0] < '1' || token[0] > '3') {
        error_ = wxPROTO_NOFILE;
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t colon = line.find(':');
        wxString name = fromUtf8Lenient(line.substr(0, colon));
        // A line without a colon becomes a name with an empty value; names match without regard to
        // case.
        wxString value = colon == std::string::npos ? wxString() : fromUtf8Lenient(line.substr(colon + 1));
        name.Trim(true).Trim(false);
        value.Trim(true).Trim(false);
        if (name.empty()) continue;
        // A repeated header: the last one counts, as in wxHTTP.
        const auto same = std::find_if(headers_.begin(), headers_.end(),
                                       [&](const auto& h) { return h.first.IsSameAs(name, false); });
        if (same != headers_.end()) same->second = value;
        else headers_.emplace_back(name, value);
    }
    error_ = wxPROTO_NOERR;
    return true;
}

wxString SiteHttp::header(const wxString& name) const {
    for (const auto& [n, v] : headers_)
        if (n.IsSameAs(name, false)) return v;
    return wxString();
}

std::string SiteHttp::readBody() {
    size_t want = limits_.maxBodyBytes;
    const std::string length = wireUtf8(header("Content-Length"));
    // A Content-Length of at most 18 digits fits stoull and only lowers the cap: with a cap of
    // 1048576, a length of 120 reads 120 bytes and 5000000 reads 1048576; any other value reads to
    // the cap or the close.
    if (!length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos)
        want = std::min<size_t>(want, std::stoull(length));
    // The bytes read with the header come first; pending_ is emptied so a second call returns only
    // new bytes.
    std::string body = std::move(pending_);
    pending_.clear();
    if (body.size() > want) body.resize(want);
    const auto deadline = Clock::now() + limits_.wait;
    char buf[16384];
    while (body.size() < want) {
        // Never asks for more than is still wanted, and stops silently at a close, a timeout or an
        // abort, returning what arrived.
        const size_t n = readSome(buf, std::min(sizeof buf, want - body.size()), deadline);
        if (n == 0) break;
        body.append(buf, n);
    }
    return body;
}
