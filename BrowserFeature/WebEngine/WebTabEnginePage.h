#pragma once

#include <QtWebEngineCore/QWebEnginePage>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The engine page under a WebTabPage: hands every navigation request to the
// tab page's decision, synchronously, and refuses every navigation once the
// decision is gone (after tear-down). Also denies every permission request
// and accepts full screen.
class WebTabEnginePage final : public QWebEnginePage {
    Q_OBJECT
public:
    using Decision = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    // Whose download this is, asked by the download driver inside the
    // engine's download handler; none refuses the download.
    struct DownloadOrigin {
        std::string tabID;
        std::optional<QUrl> pageURL;
    };
    using DownloadDecision = std::function<std::optional<DownloadOrigin>(const QUrl& url)>;

    explicit WebTabEnginePage(QWebEngineProfile* profile);

    Decision decide;
    DownloadDecision takeDownload;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace qiv
