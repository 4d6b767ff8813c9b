#include "QivTunnel/Host/TunBoundProbeEngine.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <QtCore/QUrl>

namespace qiv {
namespace {

using TunBoundProbeEngineClock = std::chrono::steady_clock;

struct Failure {
    TunnelProbeOutcome outcome;
};

TunnelProbeOutcome fromErrno(int error) {
    switch (error) {
        case ECONNREFUSED:
        case ECONNRESET:
        case EPIPE: return TunnelProbeOutcome::rejected();
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH: return TunnelProbeOutcome::unreachable();
        default: return TunnelProbeOutcome::failed();
    }
}

// The end of one request: its time limit, or the engine's abandonment.
struct TunBoundProbeEngineDeadline {
    TunBoundProbeEngineClock::time_point at;
    const std::atomic<bool>& abandoned;
};

// How often a wait looks whether the engine was abandoned.
constexpr std::chrono::milliseconds abandonCheck{100};

// 0 when ready; the errno otherwise (ECANCELED once abandoned).
int waitFor(int fd, short events, const TunBoundProbeEngineDeadline& deadline) {
    while (true) {
        if (deadline.abandoned.load()) return ECANCELED;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.at - TunBoundProbeEngineClock::now())
                .count();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, abandonCheck.count())));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n > 0) return 0;
    }
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};
struct SSLFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
struct CTXFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

// Runs one TLS step until it completes; throws Failure.
template <class Step>
int tlsStep(SSL* ssl, int fd, const TunBoundProbeEngineDeadline& deadline, Step step, bool handshake) {
    while (true) {
        const int result = step();
        if (result > 0) return result;
        const int error = SSL_get_error(ssl, result);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) events = POLLIN;
        if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        if (events == 0) {
            if (error == SSL_ERROR_ZERO_RETURN) return 0;
            if (error == SSL_ERROR_SYSCALL && errno != 0) throw Failure{fromErrno(errno)};
            throw Failure{handshake ? TunnelProbeOutcome::handshakeFailed() : TunnelProbeOutcome::rejected()};
        }
        if (const int waited = waitFor(fd, events, deadline); waited != 0) throw Failure{fromErrno(waited)};
    }
}

TunnelProbeOutcome probe(const std::string& interfaceName, const std::string& text, std::int64_t timeoutMs,
                         const std::atomic<bool>& abandoned) {
    const auto started = TunBoundProbeEngineClock::now();
    const TunBoundProbeEngineDeadline deadline{started + std::chrono::milliseconds(timeoutMs), abandoned};
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https");
    if (!url.isValid() || (!secure && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) {
        return TunnelProbeOutcome::failed();
    }
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const int port = url.port(secure ? 443 : 80);
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (path.empty()) path = "/";
    if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toStdString();

    // A name is resolved by the system's resolver; its queries take the
    // port-53 rule into the tunnel too.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        return TunnelProbeOutcome::unreachable();
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);

    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TunnelProbeOutcome::failed();
    FdCloser closer{fd};
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interfaceName.c_str(),
                     static_cast<socklen_t>(interfaceName.size())) != 0) {
        return TunnelProbeOutcome::failed();
    }
    try {
        if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS)
            throw Failure{fromErrno(errno)};
        if (const int waited = waitFor(fd, POLLOUT, deadline); waited != 0) throw Failure{fromErrno(waited)};
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) throw Failure{fromErrno(error)};

        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host +
                                    "\r\nUser-Agent: qiv-tunnel\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        std::string answer;
        std::unique_ptr<SSL_CTX, CTXFree> context;
        std::unique_ptr<SSL, SSLFree> ssl;
        if (secure) {
            context.reset(SSL_CTX_new(TLS_client_method()));
            if (!context) throw Failure{TunnelProbeOutcome::failed()};
            SSL_CTX_set_default_verify_paths(context.get());
            SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
            ssl.reset(SSL_new(context.get()));
            SSL_set_fd(ssl.get(), fd);
            SSL_set_tlsext_host_name(ssl.get(), host.c_str());
            SSL_set1_host(ssl.get(), host.c_str());
            tlsStep(
                ssl.get(), fd, deadline, [&] { return SSL_connect(ssl.get()); }, true);
            tlsStep(
                ssl.get(), fd, deadline,
                [&] { return SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())); }, false);
        } else {
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) throw Failure{fromErrno(errno)};
        }
        while (answer.find("\r\n") == std::string::npos && answer.size() < 4096) {
            char buffer[1024];
            int n;
            if (secure) {
                n = tlsStep(
                    ssl.get(), fd, deadline, [&] { return SSL_read(ssl.get(), buffer, sizeof buffer); }, false);
            } else {
                if (const int waited = waitFor(fd, POLLIN, deadline); waited != 0) throw Failure{fromErrno(waited)};
                n = static_cast<int>(::recv(fd, buffer, sizeof buffer, 0));
                if (n < 0 && errno == EAGAIN) continue;
                if (n < 0) throw Failure{fromErrno(errno)};
            }
            if (n == 0) throw Failure{TunnelProbeOutcome::rejected()};  // closed before any answer
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        // "HTTP/1.1 204 No Content"
        const auto space = answer.find(' ');
        if (answer.rfind("HTTP/", 0) != 0 || space == std::string::npos || answer.size() < space + 4) {
            throw Failure{TunnelProbeOutcome::failed()};
        }
        const std::int64_t status = std::atoi(answer.substr(space + 1, 3).c_str());
        const auto rtt =
            std::chrono::duration_cast<std::chrono::milliseconds>(TunBoundProbeEngineClock::now() - started).count();
        return TunnelProbeOutcome::passed(rtt, status);
    } catch (const Failure& failure) {
        return failure.outcome;
    }
}

}  // namespace

std::int64_t TunBoundProbeEngine::probeHTTP(const std::string& url, std::int64_t timeoutMs) {
    const auto outcome = probeHTTPDetailed(url, timeoutMs);
    return outcome.isPassed() ? outcome.rttMs() : -1;
}

TunnelProbeOutcome TunBoundProbeEngine::probeHTTPDetailed(const std::string& url, std::int64_t timeoutMs) {
    return probe(interface_, url, timeoutMs, abandoned_);
}

}  // namespace qiv
