#include "site/sitehttp.h"

#include <wx/version.h>

#include <algorithm>
#include <vector>

#include "site/sitetext.h"

bool SiteHttp::get(const wxString& path) {
    m_lastError = wxPROTO_CONNERR;
    m_http_response = 0;
    pending_.clear();
    if (!m_addr || !connectBounded()) return false;
    sendRequest(path);
    return readHead();
}

bool SiteHttp::connectBounded() {
    // Blocking waits: dispatching events here would let the learner act in
    // the middle of a call the caller treats as one step.
    SetFlags(wxSOCKET_BLOCK | wxSOCKET_WAITALL_WRITE);
    Notify(false);
    const long ms = static_cast<long>(std::max<int64_t>(1, limits_.wait.count()));
    SetTimeout(std::max(1L, (ms + 999) / 1000));  // writes; the request is a few hundred bytes
    if (wxSocketClient::Connect(*m_addr, false)) return true;
    if (LastError() != wxSOCKET_WOULDBLOCK) return false;  // refused at once
    WaitOnConnect(ms / 1000, ms % 1000);
    return IsConnected();
}

void SiteHttp::sendRequest(const wxString& path) {
    // As wxHTTP's own request, but the path always as UTF-8: wxHTTP converts it
    // with the C library's locale and sends no request line at all when a
    // character does not fit (the "C" locale and any non-ASCII path).
    if (GetHeader("User-Agent").empty()) SetHeader("User-Agent", wxVERSION_STRING);
    const std::string line = "GET " + wireUtf8(path) + " HTTP/1.0\r\n";
    Write(line.data(), line.size());
    SendHeaders();
    Write("\r\n", 2);
}

size_t SiteHttp::readSome(char* buf, size_t cap, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !WaitForRead(static_cast<long>(left / 1000), static_cast<long>(left % 1000))) return 0;
    Read(buf, static_cast<wxUint32>(cap));
    return LastCount();
}

bool SiteHttp::readHead() {
    const auto deadline = Clock::now() + limits_.wait;
    std::string head;
    std::vector<std::string> lines;
    size_t lineStart = 0, scanned = 0;
    bool ended = false;
    char buf[4096];
    while (!ended) {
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
        if (head.size() > limits_.maxHeadBytes) {
            m_lastError = wxPROTO_PROTERR;
            return false;
        }
        const size_t n = readSome(buf, sizeof buf, deadline);
        if (n == 0) {
            m_lastError = wxPROTO_NETERR;
            return false;
        }
        head.append(buf, n);
    }
    if (pending_.size() > limits_.maxBodyBytes) pending_.resize(limits_.maxBodyBytes);

    // The status line, read as wxHTTP reads it: the token after the version;
    // its first digit decides success (1xx-3xx), its number is the response.
    if (lines.empty() || lines[0].find("HTTP/") == std::string::npos) {
        m_lastError = wxPROTO_PROTERR;
        return false;
    }
    std::vector<std::string> tokens;
    for (size_t i = 0; i < lines[0].size();) {
        const size_t end = std::min(lines[0].find(' ', i), lines[0].size());
        if (end > i) tokens.push_back(lines[0].substr(i, end - i));
        i = end + 1;
    }
    const std::string token = tokens.size() > 1 ? tokens[1] : std::string();
    int code = 0;
    for (size_t i = 0; i < token.size() && i < 9 && token[i] >= '0' && token[i] <= '9'; ++i)
        code = code * 10 + (token[i] - '0');
    m_http_response = code;
    ClearHeaders();  // the request's headers are no answer's
    if (token.empty() || token[0] < '1' || token[0] > '3') {
        m_lastError = wxPROTO_NOFILE;
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t colon = line.find(':');
        wxString name = fromUtf8Lenient(line.substr(0, colon));
        wxString value = colon == std::string::npos ? wxString() : fromUtf8Lenient(line.substr(colon + 1));
        name.Trim(true).Trim(false);
        value.Trim(true).Trim(false);
        if (!name.empty()) SetHeader(name, value);
    }
    m_lastError = wxPROTO_NOERR;
    return true;
}

std::string SiteHttp::readBody() {
    size_t want = limits_.maxBodyBytes;
    const std::string length = wireUtf8(GetHeader("Content-Length"));
    if (!length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos)
        want = std::min<size_t>(want, std::stoull(length));
    std::string body = std::move(pending_);
    pending_.clear();
    if (body.size() > want) body.resize(want);
    const auto deadline = Clock::now() + limits_.wait;
    char buf[16384];
    while (body.size() < want) {
        const size_t n = readSome(buf, std::min(sizeof buf, want - body.size()), deadline);
        if (n == 0) break;
        body.append(buf, n);
    }
    return body;
}
