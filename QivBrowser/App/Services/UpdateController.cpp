#include "QivBrowser/App/Services/UpdateController.h"

#include "CoreKit/Log.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"
#include "QivBrowser/App/Services/SystemNotice.h"
#include "SettingsFeature/About/UpdateFeedPolicy.h"

namespace qiv {

// Set by a release build (QivBrowser/App/CMakeLists.txt); a development build has none.
#ifndef QIV_UPDATE_PUBLIC_KEY
#define QIV_UPDATE_PUBLIC_KEY ""
#endif
#ifndef QIV_UPDATE_FEED_HOSTS
#define QIV_UPDATE_FEED_HOSTS ""
#endif

UpdateController::Keys UpdateController::buildKeys() {
    return Keys{.publicKey = QIV_UPDATE_PUBLIC_KEY, .hosts = UpdateFeedPolicy::hostSet(QIV_UPDATE_FEED_HOSTS)};
}

UpdateController::UpdateController(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)) {}

UpdateController::~UpdateController() {
    lifetime_.end();
    task_.cancel();
}

bool UpdateController::install(const std::optional<QUrl>& feed) {
    if (!UpdateFeedPolicy::validPublicKey(c_.keys.publicKey)) return false;
    const std::optional<std::string> text =
        feed ? std::optional(feed->toString(QUrl::FullyEncoded).toStdString()) : std::nullopt;
    const auto approved = UpdateFeedPolicy::approvedFeed(text, c_.keys.hosts);
    if (!approved) return false;
    if ((c_.busy && c_.busy()) || checking_) return false;
    checking_ = true;
    task_ = spawn([this, url = QUrl(QString::fromStdString(*approved))](
                      CancelToken token) { return check(url, std::move(token)); },
                  this);
    return true;
}

QCoro::Task<void> UpdateController::waitForCheck() const {
    co_await task_.join();
}

std::function<void(const QString&, const QString&)> UpdateController::systemNotice() {
    // Not waited for: the check's task ends while the notice is up.
    return [](const QString& title, const QString& text) {
        SystemNotice::show(QStringLiteral("update.notice"), title, text);
    };
}

AboutModel::InstallUpdate UpdateController::installHook(QPointer<UpdateController> controller) {
    return [controller](const std::optional<QUrl>& feed) { return controller && controller->install(feed); };
}

void UpdateController::fail(const char* why) {
    qCWarning(Log::app()) << "update check:" << why;
    checking_ = false;
    if (c_.notify) c_.notify(QString::fromUtf8(failureTitle), QString::fromUtf8(failureText));
}

QCoro::Task<void> UpdateController::check(QUrl feed, CancelToken token) {
    const auto alive = lifetime_.watch();
    QByteArray body;
    try {
        body = co_await c_.transport.fetch(feed, maxFeedBytes, token);
    } catch (const CancelledError&) {
        if (alive) checking_ = false;
        co_return;
    } catch (const std::exception& error) {
        if (!alive) co_return;
        fail(error.what());
        co_return;
    }
    if (!alive) co_return;
    const std::optional<UpdateFeed> release = UpdateFeed::verified(body, c_.keys.publicKey);
    if (!release) {
        fail("the feed's signature or form is not valid");
        co_return;
    }
    if (release->build <= c_.currentBuild.value_or(0)) {
        checking_ = false;
        if (c_.notify) c_.notify(QString::fromUtf8(latestTitle), QString());
        co_return;
    }
    // Only an https page that every other downloaded-page link would pass too.
    const auto page = ValidateRemoteURLUseCase{}(release->downloadPage, RemoteURLPurpose::DownloadPage).url;
    if (!page || page->scheme() != QStringLiteral("https")) {
        fail("the feed's download page is not usable");
        co_return;
    }
    if (!c_.openURL || !c_.openURL(*page)) {
        fail("the download page could not be opened");
        co_return;
    }
    qCInfo(Log::app()).noquote() << "update: opened the download page of build" << release->build;
    checking_ = false;
}

}  // namespace qiv
