#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>

class QNetworkReply;

namespace qiv {

// Waits until `reply` has finished. Cancelling `token` aborts the reply and
// throws CancelledError. The caller resumes inside the reply's finished()
// signal: release the reply with deleteLater(), never delete it directly.
QCoro::Task<void> awaitReply(QNetworkReply* reply, CancelToken token = {});

}  // namespace qiv
