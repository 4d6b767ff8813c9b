#include "QivBrowser/App/EngineSeam/UnavailableBrowserEngine.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qiv {

namespace {

class UnavailableWebPage final : public BrowserWebPage {
public:
    UnavailableWebPage(std::string tabID, BrowserWebPageEventsLink events, const QString& message, bool canRetry)
        : tabID_(std::move(tabID)), events_(std::move(events)), message_(message.toStdString()), canRetry_(canRetry) {
        view_ = std::make_unique<QLabel>(message);
        view_->setTextFormat(Qt::PlainText);
        view_->setWordWrap(true);
        view_->setAlignment(Qt::AlignCenter);
        view_->setMargin(40);
        qivTextStyle(*view_, QivTypography::body);
        qivForeground(*view_, QivColors::Text::secondary);
    }

    const std::string& tabID() const override { return tabID_; }
    QWidget* view() const override { return view_.get(); }

    // Fails later, as an engine's load would: the tab hears of it after it asked.
    void load(const QUrl& url) override {
        url_ = url;
        QTimer::singleShot(0, &reports_, [this] { fail(); });
    }
    void reload() override {
        if (url_) load(*url_);
    }
    void stopLoading() override {}
    void goBack() override {}
    void goForward() override {}

    std::optional<BrowserPageInteractionState> saveInteractionState() const override { return std::nullopt; }
    bool restoreInteractionState(const BrowserPageInteractionState&) override { return false; }

    QCoro::Task<bool> find(QString, bool) override { co_return false; }
    void clearFind() override {}
    bool isMediaActive() const override { return false; }
    void performFormAction(const BrowserFormAction&) override {}
    double zoom() const override { return zoom_; }
    void setZoom(double zoom) override { zoom_ = zoom; }
    void printPage() override {}
    QCoro::Task<std::optional<QByteArray>> pdfData() override { co_return std::nullopt; }

    void tearDown() override {
        events_ = {};
        view_->setParent(nullptr);
    }

private:
    void fail() {
        const QUrl url = url_.value_or(QUrl());
        // Each report may end this page: the link is read anew before each.
        if (auto* events = events_.get()) events->pageDidUpdate(tabID_, BrowserPageUpdate{});
        if (auto* events = events_.get())
            events->pageUserNavigationDidEnd(tabID_, BrowserUserNavigationEnd::failed(url));
        if (auto* events = events_.get())
            events->pageDidFail(tabID_, BrowserPageError::loadFailed(message_, url, canRetry_));
    }

    std::string tabID_;
    BrowserWebPageEventsLink events_;
    std::string message_;
    bool canRetry_;
    std::unique_ptr<QLabel> view_;
    std::optional<QUrl> url_;
    double zoom_ = 1.0;
    // Its pending reports go with the page.
    QObject reports_;
};

class UnavailableWebPageFactory final : public BrowserWebPageFactory {
public:
    UnavailableWebPageFactory(QString message, bool canRetry) : message_(std::move(message)), canRetry_(canRetry) {}

    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override {
        return std::make_unique<UnavailableWebPage>(tabID, std::move(events), message_, canRetry_);
    }

private:
    QString message_;
    bool canRetry_;
};

}  // namespace

BrowserEngineMaker UnavailableBrowserEngine::maker(QString message, bool canRetry) {
    return [message = std::move(message), canRetry](BrowserDownloadCenter&, SystemDownloadFileSystem&) {
        BrowserEngine engine;
        engine.pages = std::make_unique<UnavailableWebPageFactory>(message, canRetry);
        engine.incognitoPages = [message, canRetry] {
            return BrowserIncognitoPages{
                .pages = std::make_shared<UnavailableWebPageFactory>(message, canRetry), .releaseDataStore = {}};
        };
        return engine;
    };
}

}  // namespace qiv
