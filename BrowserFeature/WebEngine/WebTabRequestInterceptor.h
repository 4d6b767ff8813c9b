#pragma once

#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>

#include <functional>

namespace qiv {

// Sees every request of one page with its method, which navigation requests
// do not carry: the page holds back a form sent again (a reload or a step
// through the history of a POST result) until the user says yes. Runs on the
// main thread. A blocked request ends its load as blocked, which is no page
// error.
class WebTabRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // True: let it go.
    using Decision = std::function<bool(QWebEngineUrlRequestInfo& info)>;

    explicit WebTabRequestInterceptor(Decision decide) : decide_(std::move(decide)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        if (decide_ && !decide_(info)) info.block(true);
    }

    void clear() { decide_ = nullptr; }

private:
    Decision decide_;
};

}  // namespace qiv
