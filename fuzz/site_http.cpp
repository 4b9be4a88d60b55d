// The site client against a peer on 127.0.0.1 that answers every request with
// the input's bytes and closes: the answer reader (status line, header lines,
// body by length or to the end) and what each call makes of the answer. The
// input's first byte picks the call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include <wx/init.h>

#include "fuzzsupport.h"
#include "site/NetDBEngine.h"

namespace {

class Peer {
public:
    Peer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            lxfuzz::finding("cannot listen on 127.0.0.1");
        port_ = ntohs(a.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    int port() const { return port_; }
    void answerWith(std::string_view bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_.assign(bytes);
    }

private:
    void serve() {
        for (;;) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The whole request first: closing with unread bytes would reset
            // the connection and take the answer with it.
            std::string request;
            char buf[4096];
            pollfd p{c, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && ::poll(&p, 1, 2000) == 1) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            for (size_t done = 0; done < answer.size();) {
                const ssize_t n = ::send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string answer_;
};

Peer* peer;
SiteConfig config;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wxInitialize();  // wx sockets need an application object
    peer = new Peer;
    config.host = wxString::Format("127.0.0.1:%d", peer->port());
    config.timeout = std::chrono::milliseconds(3000);  // the peer never keeps the client waiting
    config.resolveAttempts = 1;
    config.resolvePause = std::chrono::milliseconds(0);
    config.maxReplyBytes = 200;  // reached by the fuzzer's inputs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    peer->answerWith(lxfuzz::asView(data + 1, size - 1));
    NetDBEngine engine(config);
    wxString a, b, c;
    switch (data[0] % 5) {
        case 0: engine.getLXVersion(a, "ABC", "10.0.8.7"); break;
        case 1: engine.getInfoOfItem("Everyday", 3, a, b, c); break;
        case 2:
            engine.addSentence("Everyday.mp3", 11025, 22050, "Before.", "It's me.", "After.", wxString::FromUTF8("Это я."),
                               1, 2, 0, 0, 0, 0, 4);
            break;
        case 3: engine.checkItem("Everyday", 3); break;
        case 4: checkNewVersion(config, "ABC", "10.0.8.7"); break;
    }
    return 0;
}
