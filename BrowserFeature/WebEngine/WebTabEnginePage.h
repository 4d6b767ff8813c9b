#pragma once

#include <QtWebEngineCore/QWebEnginePage>

#include <functional>

namespace qiv {

// The engine page under a WebTabPage: hands every navigation request to the
// tab page's decision, synchronously, and refuses every navigation once the
// decision is gone (after tear-down). Also denies every permission request
// and accepts full screen.
class WebTabEnginePage final : public QWebEnginePage {
    Q_OBJECT
public:
    using Decision = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    explicit WebTabEnginePage(QWebEngineProfile* profile);

    Decision decide;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace qiv
