#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/Services/UpdateFeedTransport.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace qiv {

// The feed over a network access manager of its own: no cookie jar is
// consulted or filled, nothing is cached and redirects are refused. The body
// is read as it arrives and never held beyond the bound: an announced length
// over it ends the reply before any of the body is read, and so does a body
// that grows past it. However slowly the server sends, the whole fetch ends
// after `fetchLimit` on the sleeper. Main thread; the sleeper must outlive the
// transport.
class NetworkUpdateFeedTransport final : public UpdateFeedTransport {
public:
    // Without a byte for this long the transfer fails (restarts at every byte).
    static constexpr std::chrono::seconds transferTimeout{30};
    // The whole fetch, from the request to the last byte.
    static constexpr std::chrono::seconds fetchLimit{60};

    explicit NetworkUpdateFeedTransport(Sleeper& sleeper);
    ~NetworkUpdateFeedTransport() override;

    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, CancelToken token = {}) override;

private:
    Sleeper& sleeper_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace qiv
