#pragma once

#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "QivBrowser/App/Services/UpdateFeed.h"
#include "QivBrowser/App/Services/UpdateFeedTransport.h"
#include "SettingsFeature/About/AboutModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qiv {

// The update the user asks for. On Linux the application installs nothing
// itself: no package is downloaded, installed or run, and the VPN stays up.
// A check reads the approved feed (UpdateFeed.h), verifies its signature with
// the build's key before anything in it is read, and when it names a newer
// build opens that release's https download page with the system opener, where
// the user takes the package their distribution uses.
//
// The key and the feed hosts are constants of the build (buildKeys()), never
// settings the user can change; a development build carries no key, so it
// refuses every check and the about page opens its configured page instead.
//
// Main thread. The transport must outlive the controller.
class UpdateController : public QObject {
    Q_OBJECT

public:
    struct Keys {
        // Base64 of the 32-byte Ed25519 key; empty in a development build.
        std::string publicKey;
        // Lower case.
        std::set<std::string> hosts;
    };

    struct Collaborators {
        Keys keys;
        UpdateFeedTransport& transport;
        // True while the account session works or the application is quitting.
        std::function<bool()> busy;
        // The system opener.
        std::function<bool(const QUrl&)> openURL;
        // A modal notice: title and informative text (may be empty).
        std::function<void(const QString&, const QString&)> notify;
        // This build's number; none counts as older than any release.
        std::optional<std::int64_t> currentBuild;
    };

    static constexpr qint64 maxFeedBytes = 64 * 1024;
    static constexpr const char* failureTitle = "暂时无法开始更新";
    static constexpr const char* failureText = "无法读取或验证更新信息，请稍后重试。";
    static constexpr const char* latestTitle = "当前已是最新版本";

    // The key and hosts this build was made with.
    static Keys buildKeys();

    explicit UpdateController(Collaborators collaborators, QObject* parent = nullptr);
    ~UpdateController() override;

    // Starts one check against `feed`: true when it started; false without a
    // valid key, for a feed that is not approved, while the session works or
    // quits, and while a check runs.
    bool install(const std::optional<QUrl>& feed);
    bool checking() const { return checking_; }
    // Ends when the check that runs (if any) has ended.
    QCoro::Task<void> waitForCheck() const;

    // The notice as the application shows it (SystemNotice): one button, not
    // waited for (objectName "update.notice").
    static std::function<void(const QString&, const QString&)> systemNotice();

    // The about page's install hook; false once the controller is gone.
    static AboutModel::InstallUpdate installHook(QPointer<UpdateController> controller);

private:
    QCoro::Task<void> check(QUrl feed, CancelToken token);
    void fail(const char* why);

    Collaborators c_;
    bool checking_ = false;
    TaskHandle task_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
