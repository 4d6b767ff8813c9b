#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>

class QNetworkReply;

namespace qiv {

// Waits until `reply` has finished. Cancelling `token` aborts the reply and
// throws CancelledError.
QCoro::Task<void> awaitReply(QNetworkReply* reply, CancelToken token = {});

}  // namespace qiv
