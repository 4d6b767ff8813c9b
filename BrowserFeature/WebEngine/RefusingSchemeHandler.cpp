#include "BrowserFeature/WebEngine/RefusingSchemeHandler.h"

#include "CoreKit/Log.h"

#include <QtWebEngineCore/QWebEngineUrlRequestJob>

namespace qiv {

void RefusingSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl initiator = job->initiator();
    if (initiator.isValid() && !initiator.isEmpty())
        qCInfo(Log::logger("navigation")) << "已拒绝网页请求内部地址：" << initiator.scheme() << job->requestUrl().scheme();
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace qiv
