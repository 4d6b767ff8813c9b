#pragma once

#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

namespace qiv {

// One fetch of a public resource into one file, over the driver's network
// manager: no cookies are sent or kept, nothing is cached, and every redirect
// is put to the redirect rule before it is followed. The response is put to
// the resource rules; an accepted body is held (the socket stops being read)
// until `release()`, then appended to the file from `offset` on (a Range is
// asked for when `offset` is above 0; a server that answers the whole body
// instead starts the file over). Main thread; the callbacks are called at
// most once each, `onEnd` last, and never after `abort()`.
//
// A resource of a public page reaches only the public internet: unless the
// page itself is on this computer or a local network (`fromLocalPage`), the
// address and every redirect are refused when their host is one of those
// (LocalNetworkHost) or resolves to one, checked before each request. The
// request goes out right after the check, so the connection uses the answer
// the resolver has just cached.
class PublicResourceTransfer final : public QObject {
    Q_OBJECT
public:
    struct Response {
        QUrl url;
        std::optional<int> status;
        // The whole resource's length; negative when unknown.
        std::int64_t expectedBytes = -1;
        std::optional<std::string> mimeType;
        std::optional<std::string> suggestedName;
    };
    enum class End {
        Finished,
        // A redirect or the response broke the rules: the resource notice.
        Refused,
        Failed,
    };

    PublicResourceTransfer(QNetworkAccessManager& network, QUrl url, std::string kind, QString file,
                           std::int64_t offset, bool fromLocalPage, QObject* parent = nullptr);
    ~PublicResourceTransfer() override;

    std::function<void(const Response&)> onResponse;
    std::function<void(std::int64_t received, std::int64_t total)> onProgress;
    // The reason is the user's text of a failure; empty otherwise.
    std::function<void(End, const std::string& reason)> onEnd;
    // Answers a host name's addresses (none when it does not resolve). Empty:
    // the system's resolver. Tests give their own.
    using Resolve = std::function<void(const QString& host, std::function<void(const QList<QHostAddress>&)> done)>;
    Resolve resolve;

    void start();
    // Lets the held body go to the file.
    void release();
    // Stops without a callback; what reached the file stays.
    void abort();

    // The resource rules: whether a response may be saved (the length is the
    // announced one, negative when unknown), and whether a redirect may be
    // followed (`count` counts this one).
    static bool accepts(std::optional<int> status, std::int64_t expectedBytes,
                        const std::optional<std::string>& mimeType, const std::string& kind);
    static bool allowsRedirect(int count, const QUrl& from, const QUrl& to);
    // Whether an address on a public page goes, by its host as written and by
    // what that host resolved to: not to this computer or a local network.
    static bool reachesOnlyPublicHosts(const QUrl& url, const QList<QHostAddress>& resolved);
    static constexpr int maxRedirects = 5;
    static constexpr std::int64_t maxBytes = std::int64_t{4} * 1024 * 1024 * 1024;

    std::int64_t written() const { return written_; }
    int redirects() const { return redirects_; }

private:
    // Checks where `url` goes (see the class), then sends it or refuses.
    void checkThenSend(const QUrl& url);
    void send(const QUrl& url);
    void headers();
    void readBody();
    void finished();
    void end(End end, const std::string& reason = {});

    QNetworkAccessManager& network_;
    QUrl url_;
    std::string kind_;
    QFile file_;
    std::int64_t offset_;
    bool fromLocalPage_;
    std::int64_t written_ = 0;
    std::int64_t total_ = -1;
    int redirects_ = 0;
    bool released_ = false;
    bool accepted_ = false;
    bool ended_ = false;
    QPointer<QNetworkReply> reply_;
};

}  // namespace qiv
