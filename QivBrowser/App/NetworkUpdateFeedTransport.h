#pragma once

#include "QivBrowser/App/UpdateFeedTransport.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace qiv {

// The feed over a network access manager of its own: no cookie jar is
// consulted or filled, nothing is cached, redirects are refused and the body
// is cut off (a failure) beyond the bound. Main thread.
class NetworkUpdateFeedTransport final : public UpdateFeedTransport {
public:
    static constexpr std::chrono::seconds transferTimeout{30};

    NetworkUpdateFeedTransport();
    ~NetworkUpdateFeedTransport() override;

    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, CancelToken token = {}) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace qiv
