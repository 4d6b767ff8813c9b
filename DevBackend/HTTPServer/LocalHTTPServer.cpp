#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace qiv {

namespace {

using namespace std::chrono_literals;

constexpr auto pollSlice = 5ms;

std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// True when the peer has closed (or reset) the connection. Data waiting to be
// read (a next request) does not count.
bool peerClosed(int fd) {
    pollfd entry{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) <= 0) return false;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

bool statusHasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Buffered reads from one connection; every read of one request is bounded
// by the deadline set when the server began to wait for it.
class Reader {
public:
    Reader(int fd, std::size_t maxHeadSize, std::size_t maxBodySize)
        : fd_(fd), maxHeadSize_(maxHeadSize), maxBodySize_(maxBodySize) {}

    // Set when a read gave up because the head or body passed its limit.
    bool tooLarge() const { return tooLarge_; }

    // The next request must arrive whole within `limit` from now: a client
    // trickling a byte at a time is cut off as surely as a silent one.
    void expectRequestWithin(std::chrono::milliseconds limit) { deadline_ = std::chrono::steady_clock::now() + limit; }

    // The request head up to and without the blank line; none when the
    // connection ended (or timed out) first, or the head passed its limit.
    std::optional<std::string> head() {
        for (;;) {
            const auto end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos && end <= maxHeadSize_) {
                std::string head = buffer_.substr(0, end);
                buffer_.erase(0, end + 4);
                return head;
            }
            if (buffer_.size() > maxHeadSize_) {
                tooLarge_ = true;
                return std::nullopt;
            }
            if (!fill()) return std::nullopt;
        }
    }

    // Reads and drops what the peer still sends for a short while, so that a
    // refusal written before the request was read reaches it (closing with
    // unread data would reset the connection).
    void drain(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char chunk[16384];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 10) < 0 && errno != EINTR) return;
            if ((entry.revents & POLLIN) == 0) continue;
            if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return;
        }
    }

    std::optional<std::string> exactly(std::size_t count) {
        while (buffer_.size() < count) {
            if (!fill()) return std::nullopt;
        }
        std::string data = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return data;
    }

    std::optional<std::string> line() {
        for (;;) {
            const auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return text;
            }
            if (buffer_.size() > maxHeadSize_ || !fill()) return std::nullopt;
        }
    }

    std::optional<std::string> chunkedBody() {
        std::string body;
        for (;;) {
            auto sizeLine = line();
            if (!sizeLine) return std::nullopt;
            const std::string_view digits = trimmed(std::string_view(*sizeLine).substr(0, sizeLine->find(';')));
            std::size_t size = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            if (size > maxBodySize_ || body.size() + size > maxBodySize_) {
                tooLarge_ = true;
                return std::nullopt;
            }
            if (size == 0) break;
            auto data = exactly(size + 2);
            if (!data) return std::nullopt;
            body.append(*data, 0, size);
        }
        for (;;) {  // trailer fields, up to the blank line
            auto trailer = line();
            if (!trailer) return std::nullopt;
            if (trailer->empty()) return body;
        }
    }

private:
    bool fill() {
        char chunk[16384];
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{fd_, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            const ssize_t received = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (received <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(received));
            return true;
        }
    }

    int fd_;
    std::size_t maxHeadSize_;
    std::size_t maxBodySize_;
    bool tooLarge_ = false;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now();
    std::string buffer_;
};

// Control characters have no place in a request head; a bare line feed or an
// escape in a path would forge log lines or reach a terminal.
bool holdsControl(std::string_view text, bool tabAllowed) {
    return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7f;
    });
}

bool isToken(std::string_view text) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

// None when the head does not read; `problem` then says why.
std::optional<ReceivedRequest> parseHead(const std::string& head, std::string& version, std::string& problem) {
    problem = "malformed request head";
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = std::string_view(head).substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return std::nullopt;
    ReceivedRequest request;
    request.method = std::string(requestLine.substr(0, firstSpace));
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    version = std::string(requestLine.substr(lastSpace + 1));
    if (holdsControl(target, false) || target.find(' ') != std::string_view::npos) {
        problem = "control character or space in the request target";
        return std::nullopt;
    }
    if (!isToken(request.method) || holdsControl(version, false)) return std::nullopt;
    const auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));

    std::size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        auto end = head.find("\r\n", position);
        if (end == std::string::npos) end = head.size();
        const std::string_view field = std::string_view(head).substr(position, end - position);
        position = end + 2;
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        if (!isToken(field.substr(0, colon)) || holdsControl(field.substr(colon + 1), true)) {
            problem = "control character in a header field";
            return std::nullopt;
        }
        request.headers.emplace_back(std::string(field.substr(0, colon)),
                                     std::string(trimmed(field.substr(colon + 1))));
    }
    return request;
}

// The one body length the head gives, none without Content-Length; false
// when a value does not read or two values differ (which of them frames the
// body is exactly what a smuggled request plays on).
bool readContentLength(const HTTPHeaders& headers, std::optional<std::size_t>& length, std::string& problem) {
    for (const auto& [name, value] : headers) {
        if (lowercase(name) != "content-length") continue;
        std::size_t size = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
            problem = "unreadable Content-Length";
            return false;
        }
        if (length && *length != size) {
            problem = "two different Content-Length values";
            return false;
        }
        length = size;
    }
    return true;
}

}  // namespace

// ReplyGate

void ReplyGate::open() {
    {
        std::lock_guard guard(lock_);
        open_ = true;
    }
    changed_.notify_all();
}

void ReplyGate::step(std::size_t count) {
    {
        std::lock_guard guard(lock_);
        steps_ += count;
    }
    changed_.notify_all();
}

bool ReplyGate::isOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

std::size_t ReplyGate::waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

bool ReplyGate::pass(std::chrono::milliseconds limit, const std::function<bool()>& abandon) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock guard(lock_);
    ++waiting_;
    for (;;) {
        if (open_ || steps_ > 0) {
            if (!open_) --steps_;
            --waiting_;
            return true;
        }
        guard.unlock();
        const bool giveUp = (abandon && abandon()) || std::chrono::steady_clock::now() >= deadline;
        guard.lock();
        if (giveUp) {
            --waiting_;
            return false;
        }
        changed_.wait_for(guard, pollSlice);
    }
}

// LocalHTTPServer

struct LocalHTTPServer::Connection {
    int fd = -1;            // closed and set to -1 under the server's lock
    bool finished = false;  // set under the server's lock as its thread ends
    std::thread thread;
};

std::optional<std::string> headerValue(const HTTPHeaders& headers, std::string_view name) {
    const std::string wanted = lowercase(name);
    for (const auto& [key, value] : headers) {
        if (lowercase(key) == wanted) return value;
    }
    return std::nullopt;
}

ServerReply rangedReply(const ReceivedRequest& request, const std::string& body, HTTPHeaders headers) {
    ServerReply reply;
    reply.headers = std::move(headers);
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    const std::string range = request.header("Range").value_or("");
    std::uint64_t start = 0;
    const char* first = range.data() + std::min<std::size_t>(range.size(), 6);
    const char* last = range.data() + range.size();
    const auto parsed = std::from_chars(first, last, start);
    const bool open = range.starts_with("bytes=") && parsed.ec == std::errc() && parsed.ptr + 1 == last &&
                      *parsed.ptr == '-';
    if (!open || start >= body.size()) {
        reply.body = body;
        return reply;
    }
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                    std::to_string(body.size() - 1) + "/" +
                                                    std::to_string(body.size()));
    reply.body = body.substr(start);
    return reply;
}

namespace {

LocalHTTPServer::Options withWaitLimit(std::chrono::milliseconds waitLimit) {
    LocalHTTPServer::Options options;
    options.waitLimit = waitLimit;
    return options;
}

}  // namespace

LocalHTTPServer::LocalHTTPServer(std::chrono::milliseconds waitLimit) : LocalHTTPServer(withWaitLimit(waitLimit)) {}

LocalHTTPServer::LocalHTTPServer(Options options) : options_(options) {
    options_.maxConnections = std::max<std::size_t>(options_.maxConnections, 1);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) throw std::runtime_error("LocalHTTPServer: cannot create an eventfd");
    // Non-blocking: the accept thread polls it and a peer may be gone by the accept.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) {
        ::close(wake_);
        throw std::runtime_error("LocalHTTPServer: cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        ::close(wake_);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHTTPServer::~LocalHTTPServer() {
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        connections = connections_;
        // Wakes the accept thread and every blocked recv; the threads see `stopping_`.
        wakeAcceptor();
        for (const auto& connection : connections) {
            if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    acceptThread_.join();
    ::close(listener_);
    // Connections accepted after the copy above cannot exist: the accept thread has ended.
    {
        std::lock_guard guard(lock_);
        connections = connections_;
    }
    for (const auto& connection : connections) {
        if (connection->thread.joinable()) connection->thread.join();
    }
    ::close(wake_);
}

QUrl LocalHTTPServer::url(std::string_view pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_) +
                QString::fromUtf8(pathAndQuery.data(), static_cast<qsizetype>(pathAndQuery.size())));
}

void LocalHTTPServer::on(std::string method, std::string path, Handler handler) {
    std::lock_guard guard(lock_);
    routes_.push_back({{std::move(method), std::move(path)}, std::move(handler)});
}

void LocalHTTPServer::onAnyRequest(Handler handler) {
    std::lock_guard guard(lock_);
    fallback_ = std::move(handler);
}

void LocalHTTPServer::onRefusal(RefusalHandler handler) {
    std::lock_guard guard(lock_);
    refusal_ = std::move(handler);
}

void LocalHTTPServer::setRecordsRequests(bool records) {
    std::lock_guard guard(lock_);
    recordsRequests_ = records;
}

ServerReply LocalHTTPServer::refusal(int status, const std::string& reason) const {
    RefusalHandler handler;
    {
        std::lock_guard guard(lock_);
        handler = refusal_;
    }
    ServerReply reply{status, {}, {}, {}, {}, {}};
    if (handler) {
        try {
            reply = handler(status, reason);
        } catch (const std::exception&) {}
    }
    reply.headers.emplace_back("Connection", "close");
    return reply;
}

std::vector<ReceivedRequest> LocalHTTPServer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::size_t LocalHTTPServer::requestCount() const {
    std::lock_guard guard(lock_);
    return requests_.size();
}

std::size_t LocalHTTPServer::connectionCount() const {
    std::lock_guard guard(lock_);
    return accepted_;
}

std::size_t LocalHTTPServer::liveConnections() const {
    std::lock_guard guard(lock_);
    return connections_.size();
}

void LocalHTTPServer::wakeAcceptor() const {
    const std::uint64_t one = 1;
    // A full counter still wakes the poll, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void LocalHTTPServer::reapFinished() {
    std::vector<std::shared_ptr<Connection>> finished;
    {
        std::lock_guard guard(lock_);
        const auto ended = std::stable_partition(connections_.begin(), connections_.end(),
                                                 [](const auto& connection) { return !connection->finished; });
        finished.assign(ended, connections_.end());
        connections_.erase(ended, connections_.end());
    }
    // Each has passed its last use of the server; joining gives back its stack.
    for (const auto& connection : finished) connection->thread.join();
}

std::size_t LocalHTTPServer::abandonedReplies() const {
    std::lock_guard guard(lock_);
    return abandoned_;
}

LocalHTTPServer::Handler LocalHTTPServer::handlerFor(const ReceivedRequest& request) const {
    std::lock_guard guard(lock_);
    for (const auto& [route, handler] : routes_) {
        if (route.first == request.method && route.second == request.path) return handler;
    }
    return fallback_;
}

void LocalHTTPServer::acceptLoop() {
    for (;;) {
        reapFinished();
        bool full = false;
        {
            std::lock_guard guard(lock_);
            if (stopping_) return;
            full = connections_.size() >= options_.maxConnections;
        }
        // While full, new connections wait in the listen queue until one ends.
        pollfd entries[2] = {{wake_, POLLIN, 0}, {listener_, static_cast<short>(full ? 0 : POLLIN), 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
        }
        if (full || (entries[1].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard guard(lock_);
        if (stopping_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) {
            // Out of descriptors: the queue keeps the peer while ending connections free some.
            if (errno == EMFILE || errno == ENFILE) {
                pollfd wake{wake_, POLLIN, 0};
                ::poll(&wake, 1, 50);
            }
            continue;
        }
        // A reply to a client that stops reading cannot hold a thread forever.
        const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(options_.waitLimit);
        timeval timeout{static_cast<time_t>(limit.count() / 1'000'000),
                        static_cast<suseconds_t>(limit.count() % 1'000'000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++accepted_;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connections_.push_back(connection);
        connection->thread = std::thread([this, connection] { serve(connection); });
    }
}

void LocalHTTPServer::serve(const std::shared_ptr<Connection>& connection) {
    const int fd = connection->fd;
    const auto abandoned = [this, fd] {
        {
            std::lock_guard guard(lock_);
            if (stopping_) return true;
        }
        return peerClosed(fd);
    };
    const auto countAbandoned = [this, fd] {
        std::lock_guard guard(lock_);
        if (!stopping_ && peerClosed(fd)) ++abandoned_;
    };

    Reader reader(fd, options_.maxHeadSize, options_.maxBodySize);
    // A request that cannot be read whole is answered (when the peer is still
    // there) and the connection closed: what follows on it cannot be trusted.
    const auto refuse = [&](int status, const std::string& reason) {
        const ServerReply reply = refusal(status, reason);
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        if (sendAll(fd, out)) {
            ::shutdown(fd, SHUT_WR);
            reader.drain(std::chrono::milliseconds(500));
        }
    };
    const auto readLimit = options_.readLimit.value_or(options_.waitLimit);
    for (;;) {
        reader.expectRequestWithin(readLimit);
        auto head = reader.head();
        if (!head) {
            if (reader.tooLarge()) refuse(431, "request head over " + std::to_string(options_.maxHeadSize) + " bytes");
            break;
        }
        std::string version;
        std::string problem;
        auto parsed = parseHead(*head, version, problem);
        if (!parsed) {
            refuse(400, problem);
            break;
        }
        ReceivedRequest request = std::move(*parsed);
        std::optional<std::size_t> length;
        if (!readContentLength(request.headers, length, problem)) {
            refuse(400, problem);
            break;
        }
        const bool chunkedRequest = lowercase(request.header("Transfer-Encoding").value_or("")) == "chunked";
        if (chunkedRequest && length) {
            refuse(400, "both Transfer-Encoding and Content-Length");
            break;
        }
        if (chunkedRequest) {
            auto body = reader.chunkedBody();
            if (!body) {
                if (reader.tooLarge()) {
                    refuse(413, "chunked body over " + std::to_string(options_.maxBodySize) + " bytes");
                } else if (!peerClosed(fd)) {
                    refuse(400, "malformed chunked body");
                }
                break;
            }
            request.body = std::move(*body);
        } else if (length) {
            const std::size_t size = *length;
            if (size > options_.maxBodySize) {
                refuse(413, "body of " + std::to_string(size) + " bytes over " + std::to_string(options_.maxBodySize));
                break;
            }
            auto body = reader.exactly(size);
            if (!body) break;
            request.body = std::move(*body);
        }
        {
            std::lock_guard guard(lock_);
            if (recordsRequests_) requests_.push_back(request);
        }

        ServerReply reply;
        if (const Handler handler = handlerFor(request)) {
            try {
                reply = handler(request);
            } catch (const std::exception& error) {
                reply = ServerReply{500, {}, std::string("handler threw: ") + error.what(), {}, {}, {}};
            }
        } else {
            reply = ServerReply{404, {}, "no handler for " + request.method + " " + request.path, {}, {}, {}};
        }

        if (reply.hold && !reply.hold->pass(options_.waitLimit, abandoned) && abandoned()) {
            countAbandoned();
            break;
        }
        if (reply.raw) {
            sendAll(fd, *reply.raw);
            break;
        }

        const bool isHead = request.method == "HEAD";
        const bool noBody = isHead || statusHasNoBody(reply.status);
        const bool chunked = reply.trickle && !reply.stream && !noBody && !headerValue(reply.headers, "Content-Length");
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        if (chunked) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (reply.stream && !statusHasNoBody(reply.status)) {
            out += "Content-Length: " + std::to_string(reply.stream->length) + "\r\n";
        } else if (!headerValue(reply.headers, "Content-Length") && !statusHasNoBody(reply.status)) {
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        out += "\r\n";

        // A server that goes away mid-body sends only the first bytes.
        std::string_view body = reply.body;
        if (reply.closeAfter) body = body.substr(0, std::min(*reply.closeAfter, body.size()));
        bool written = true;
        if (noBody) {
            written = sendAll(fd, out);
        } else if (reply.stream) {
            written = sendAll(fd, out);
            std::string piece(std::min<std::uint64_t>(reply.stream->length, 64 * 1024), '\0');
            for (std::uint64_t offset = 0; written && offset < reply.stream->length; offset += piece.size()) {
                const auto size =
                    static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), reply.stream->length - offset));
                reply.stream->fill(offset, piece.data(), size);
                written = sendAll(fd, std::string_view(piece).substr(0, size));
            }
        } else if (!reply.trickle) {
            out.append(body);
            written = sendAll(fd, out);
        } else {
            written = sendAll(fd, out);
            const std::size_t pieceSize = std::max<std::size_t>(reply.trickle->pieceSize, 1);
            for (std::size_t offset = 0; written && offset < body.size(); offset += pieceSize) {
                if (offset > 0) {
                    if (reply.trickle->pace) {
                        if (!reply.trickle->pace->pass(options_.waitLimit, abandoned) && abandoned()) {
                            written = false;
                            break;
                        }
                    } else {
                        const auto until = std::chrono::steady_clock::now() + reply.trickle->interval;
                        while (written && std::chrono::steady_clock::now() < until) {
                            if (abandoned()) written = false;
                            std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(
                                pollSlice, until - std::chrono::steady_clock::now()));
                        }
                        if (!written) break;
                    }
                }
                const std::string piece(body.substr(offset, pieceSize));
                if (chunked) {
                    char size[32];
                    const auto end = std::to_chars(size, size + sizeof size, piece.size(), 16).ptr;
                    written = sendAll(fd, std::string(size, end) + "\r\n" + piece + "\r\n");
                } else {
                    written = sendAll(fd, piece);
                }
            }
            if (written && chunked && !reply.closeAfter) written = sendAll(fd, "0\r\n\r\n");
        }
        if (written && reply.closeAfter) break;
        if (!written) {
            countAbandoned();
            break;
        }

        const bool closeRequested = lowercase(request.header("Connection").value_or("")) == "close" ||
                                    lowercase(headerValue(reply.headers, "Connection").value_or("")) == "close" ||
                                    version == "HTTP/1.0";
        if (closeRequested) break;
    }

    std::lock_guard guard(lock_);
    ::shutdown(connection->fd, SHUT_RDWR);
    ::close(connection->fd);
    connection->fd = -1;
    connection->finished = true;
    wakeAcceptor();
}

}  // namespace qiv
