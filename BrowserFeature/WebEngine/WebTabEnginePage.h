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

    // The titles of a page's alert, confirm and prompt boxes, naming the site
    // (`%1`); what the page writes is shown as plain text.
    static constexpr const char* alertTitle = "来自 %1 的提示";
    static constexpr const char* confirmTitle = "来自 %1 的确认";
    static constexpr const char* promptTitle = "来自 %1 的输入请求";
    // The site as those titles name it: its host (and port), never its path.
    static QString siteName(const QUrl& origin);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
};

}  // namespace qiv
