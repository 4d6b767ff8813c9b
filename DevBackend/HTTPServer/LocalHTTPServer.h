#pragma once

#include <QtCore/QUrl>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qiv {

// Header names and values in the order sent (the same list as the
// transport's HTTPHeaders).
using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the first header called `name`, compared without regard to case.
std::optional<std::string> headerValue(const HTTPHeaders& headers, std::string_view name);

// A request as the server read it off the wire.
struct ReceivedRequest {
    std::string method;
    std::string path;     // the target before '?', exactly as sent
    std::string query;    // the raw text after '?', empty when there is none
    HTTPHeaders headers;  // names and values as sent, in the order received
    std::string body;

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

// Lets held replies and trickled pieces go. Opening it lets every present and
// future wait through; step() lets a given number of waits through.
class ReplyGate {
public:
    void open();
    void step(std::size_t count = 1);
    bool isOpen() const;
    // Waits in progress: tells a test that the server has reached the gate.
    std::size_t waiting() const;

    // Used by the server: true once passed, false when `limit` ran out or
    // `abandon()` answered true first (checked every few milliseconds).
    bool pass(std::chrono::milliseconds limit, const std::function<bool()>& abandon);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    std::size_t steps_ = 0;
    std::size_t waiting_ = 0;
};

// The body sent in chunked encoding, a piece at a time.
struct Trickle {
    std::size_t pieceSize = 1;
    // Real-time pause before every piece after the first.
    std::chrono::milliseconds interval{0};
    // When set, every piece after the first waits for one step of this gate
    // instead, so a test decides exactly when each piece goes.
    std::shared_ptr<ReplyGate> pace;
};

// A body too large to hold, made a piece at a time while it is written: only
// one piece is in memory. What `fill` holds is let go once the reply has been
// written or abandoned.
struct StreamedBody {
    std::uint64_t length = 0;
    // Writes the `size` bytes that start at `offset` into `piece`.
    std::function<void(std::uint64_t offset, char* piece, std::size_t size)> fill = {};
};

// What a handler answers.
struct ServerReply {
    int status = 200;
    // Sent in this order; "Content-Length" (or the chunked encoding of a
    // trickle) is added unless given here.
    HTTPHeaders headers;
    std::string body;
    // Nothing at all is written until this gate lets the reply through.
    std::shared_ptr<ReplyGate> hold;
    std::optional<Trickle> trickle;
    // Written as it is instead of a formed reply, then the connection closes.
    std::optional<std::string> raw;
    // Sent instead of `body`, with its Content-Length.
    std::optional<StreamedBody> stream = {};
    // Only this many bytes of `body` (or of a trickle) go out, then the
    // connection closes: a server that goes away mid-body. The announced
    // length stays that of the whole body.
    std::optional<std::size_t> closeAfter = {};
};

// The reply of a server that honours "Range: bytes=N-" for `body`: from a
// start within the body, 206 with its Content-Range and the rest; otherwise
// (no Range, another form, a start past the end) 200 with the whole body.
// Both say "Accept-Ranges: bytes"; `headers` come first.
ServerReply rangedReply(const ReceivedRequest& request, const std::string& body, HTTPHeaders headers = {});

// An HTTP/1.1 server on 127.0.0.1 only, one thread per connection; stopped
// and joined by its destructor. Handlers run on the server's threads. Every
// wait of the server is bounded by `waitLimit`, after which it goes on as if
// released, so a failing test never hangs; a request must arrive whole within
// `readLimit`, so a slow or silent client never keeps a thread. At most
// `maxConnections` are served at once (later ones wait in the listen queue),
// and the thread of a finished connection is joined as soon as it ends.
class LocalHTTPServer {
public:
    using Handler = std::function<ServerReply(const ReceivedRequest&)>;
    // A request refused before any handler saw it: the status it gets (400,
    // 413, 431) and why, for the log. Answers the reply to send.
    using RefusalHandler = std::function<ServerReply(int status, const std::string& reason)>;

    struct Options {
        std::uint16_t port = 0;  // 0: any free port
        std::chrono::milliseconds waitLimit = std::chrono::seconds(10);
        std::size_t maxHeadSize = 1 << 20;
        std::size_t maxBodySize = 64 << 20;
        std::size_t maxConnections = 64;
        // From when the server starts waiting for a request (on a new or a
        // kept-alive connection) until its last byte; none: `waitLimit`.
        std::optional<std::chrono::milliseconds> readLimit = {};
    };

    explicit LocalHTTPServer(std::chrono::milliseconds waitLimit = std::chrono::seconds(10));
    // Throws std::runtime_error when the port cannot be had.
    explicit LocalHTTPServer(Options options);
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `pathAndQuery` (which starts with '/').
    QUrl url(std::string_view pathAndQuery = "/") const;

    // Answers `method` on `path` (the target without its query). A request no
    // handler takes goes to the catch-all handler, or gets a 404 without one.
    void on(std::string method, std::string path, Handler handler);
    void onAnyRequest(Handler handler);
    // Without one, a refused request gets its status with an empty body.
    void onRefusal(RefusalHandler handler);
    // Keeps no copy of each request (a long-running server).
    void setRecordsRequests(bool records);

    std::vector<ReceivedRequest> requests() const;
    std::size_t requestCount() const;
    // Connections accepted so far, and those the client closed while a reply
    // was held or trickling (an abandoned reply).
    std::size_t connectionCount() const;
    // Connections whose thread has not been joined yet: those being served,
    // and for a moment those just ended.
    std::size_t liveConnections() const;
    std::size_t abandonedReplies() const;

private:
    struct Connection;

    void acceptLoop();
    // Joins the threads of ended connections and forgets them.
    void reapFinished();
    void wakeAcceptor() const;
    void serve(const std::shared_ptr<Connection>& connection);
    Handler handlerFor(const ReceivedRequest& request) const;

    ServerReply refusal(int status, const std::string& reason) const;

    Options options_;
    int listener_ = -1;
    int wake_ = -1;  // an eventfd: a connection ended, or the server stops
    std::uint16_t port_ = 0;

    mutable std::mutex lock_;
    bool stopping_ = false;
    std::vector<std::pair<std::pair<std::string, std::string>, Handler>> routes_;
    Handler fallback_;
    RefusalHandler refusal_;
    bool recordsRequests_ = true;
    std::vector<ReceivedRequest> requests_;
    std::size_t abandoned_ = 0;
    std::size_t accepted_ = 0;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::thread acceptThread_;
};

}  // namespace qiv
