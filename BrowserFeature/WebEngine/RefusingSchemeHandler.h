#pragma once

#include <QtWebEngineCore/QWebEngineUrlSchemeHandler>

namespace qiv {

// Answers every request for the browser's own schemes with a refusal: the
// engine loads no internal page, whoever asks. Requests from a web page are
// logged, since only a page trying to reach the application makes them.
class RefusingSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace qiv
