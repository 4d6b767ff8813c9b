#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>

class QTcpSocket;

namespace qiv {

// One HTTP/1.1 connection for the upload requests of one transfer, kept
// alive between them, with Nagle's algorithm off. Qt's own HTTP channel
// leaves it on and writes a body in 16 KiB pieces, so the last piece of every
// request waited for the server's delayed acknowledgement: about 40 ms a
// request whatever its size, which capped what an upload could show.
//
// https verifies the peer as Qt does; http is sent as it is. Main thread.
class SpeedtestUploadConnection {
public:
    struct Reply {
        int status = 0;
        std::int64_t received = 0;  // body bytes, up to the first one over the limit
        bool overflowed = false;
        QByteArray body;
    };

    explicit SpeedtestUploadConnection(Sleeper& sleeper);
    ~SpeedtestUploadConnection();
    SpeedtestUploadConnection(const SpeedtestUploadConnection&) = delete;
    SpeedtestUploadConnection& operator=(const SpeedtestUploadConnection&) = delete;

    // How often a request that waits asks the system how much of it the peer
    // has acknowledged.
    static constexpr Nanoseconds progressInterval = std::chrono::milliseconds(500);

    // Posts `body` with `headers` (Host, Content-Length and Connection are
    // added). A reply body over `replyLimit` stops reading at once. Throws
    // SpeedtestNetworkError when nothing moves for `idleLimit` (the peer
    // acknowledging more of the body is movement), the reply is malformed or
    // the connection fails; SpeedtestRequestCeiling when the request has not
    // been answered whole within `wholeLimit`; CancelledError when `token` is
    // cancelled. `acknowledged`, when given, follows the body bytes the peer
    // has acknowledged, also when the request fails or is cancelled.
    QCoro::Task<Reply> post(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                            std::int64_t replyLimit, Nanoseconds idleLimit, Nanoseconds wholeLimit,
                            CancelToken token = {}, std::shared_ptr<std::int64_t> acknowledged = {});

private:
    enum class Outcome { Replied, Stalled, Ceiling, Failed, ClosedUnanswered, Cancelled };

    QCoro::Task<Outcome> attempt(const QUrl& url, const QByteArray& request, std::int64_t bodySize,
                                 std::int64_t replyLimit, Nanoseconds idleLimit, Nanoseconds wholeLimit,
                                 Reply& reply, std::int64_t& acknowledged, CancelToken token);
    void drop();

    Sleeper& sleeper_;
    std::unique_ptr<QTcpSocket> socket_;
    QString scheme_;
    QString host_;
    int port_ = -1;
};

}  // namespace qiv
