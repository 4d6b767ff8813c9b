#include "CoreKit/Async/NetworkReply.h"

#include "CoreKit/Async/OneShot.h"

#include <QtCore/QPointer>
#include <QtNetwork/QNetworkReply>

namespace qiv {

QCoro::Task<void> awaitReply(QNetworkReply* reply, CancelToken token) {
    QPointer<QNetworkReply> guard(reply);
    if (token.isCancelled()) {
        if (guard && !guard->isFinished()) guard->abort();
        throw CancelledError();
    }
    if (reply->isFinished()) co_return;
    OneShot<bool> finished(false);
    auto connection = QObject::connect(reply, &QNetworkReply::finished, [finished] { finished.resolve(true); });
    const bool done = co_await finished.wait(std::move(token));
    QObject::disconnect(connection);
    if (!done) {
        if (guard && !guard->isFinished()) guard->abort();
        throw CancelledError();
    }
}

}  // namespace qiv
