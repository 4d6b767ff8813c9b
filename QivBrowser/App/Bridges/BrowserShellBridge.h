#pragma once

#include "BrowserFeature/Rules/BrowserVPNStatus.h"
#include "BrowserFeature/Session/BrowserWindowActions.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "CoreKit/Async/Clock.h"
#include "ShellFeature/State/ShellBrowserRouting.h"
#include "ShellFeature/State/TrayConnectionSummary.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace qiv {

class BrowserLauncherProgress;
class BrowserDownloadCenter;
class BrowserLibraryPageModel;
class BrowserSession;
class BrowserTranslationModel;
class ShellState;
class VPNNotifying;

// The one object through which the normal browser meets the application:
// the shell's browser routing, the browser and collections pages, the shell's
// page kept in step with the active tab (the downloads page or the browser),
// the VPN state and the account summary fed into the session, the download
// centre's system notification and active-application probe, the session's
// window actions and the launcher progress, which it keeps; and the
// incognito window: its sessions get the normal session's configuration as
// it changes and send their preference changes back to it, and the commands
// aimed at it while it is the key window.
//
// Built once after the normal session, registered as the shell's browser
// router and attached once. Main thread. The session, the centre, the clock
// and the sleeper must outlive it; the shell, the VPN model and the notifier
// are held weakly or only used while they live. The incognito window's frame
// comes from the composition (IncognitoWindowController::setDressWindow).
class BrowserShellBridge final : public ShellBrowserRouting {
    Q_OBJECT

public:
    // What the composition gives for the incognito window.
    struct Incognito {
        // A fresh incognito session over its own page factory, and that
        // factory's data-store release.
        std::function<IncognitoSessionParts()> makeSession;
        // Discards the download driver's incognito helpers; may be empty.
        std::function<void()> releaseHelpers;
    };

    BrowserShellBridge(BrowserSession& session, BrowserDownloadCenter& downloads, const Clock& clock, Sleeper& sleeper,
                       Incognito incognito, QObject* parent = nullptr);
    ~BrowserShellBridge() override;

    BrowserSession& session() const { return session_; }
    BrowserLibraryPageModel& library() const { return *library_; }
    BrowserLauncherProgress* launcherProgress() const { return launcherProgress_.get(); }
    IncognitoWindowController& incognito() const { return *incognito_; }

    // At quit: the incognito window's downloads and helpers end.
    void prepareForTermination();

    // Once: the shell (held weakly), the VPN model and the notifier (either may be absent).
    void attach(ShellState* shell, VPNHomeModel* vpn, VPNNotifying* notifier);

    // What each new incognito session gets: search-results models and its own
    // translation model (the session owns it). Either may stay empty.
    using TranslationFactory = std::function<std::unique_ptr<BrowserTranslationModel>()>;
    void setSearchFactory(std::function<std::unique_ptr<BrowserSearchModel>()> factory) {
        searchFactory_ = std::move(factory);
    }
    void setTranslationFactory(TranslationFactory factory) { translationFactory_ = std::move(factory); }

    void openInput(const QString& text) override;
    void focusLocation() override;
    void anticipateBrowsing() override;
    bool perform(ShellCommand command) override;
    bool performOutsideMainWindow(ShellCommand command) override;
    bool reloadBypassingCacheOutsideMainWindow() override;
    bool reloadBypassingCache() override;

    // `browser` and `collections`; nothing for the other destinations.
    ShellPageBuilder pageBuilder() const;

    // The browser's phase for the VPN model's.
    static BrowserVPNStatus::Phase browserPhase(VPNHomeModel::Phase::Kind kind);
    // The browser's picture of the VPN: the region only while connected and
    // only from a summary that has a flag.
    static BrowserVPNStatus vpnStatus(VPNHomeModel::Phase::Kind kind, ProtectionScope scope,
                                      const TrayConnectionSummary& summary, bool canConnect);

    static constexpr std::string_view incognitoEndedNotice = "已关闭所有无痕标签页";

    // How far the pages sit inside the shell's content area.
    static constexpr int browserMargin = 8;
    static constexpr int libraryTopMargin = 4;
    static constexpr int libraryMargin = 12;

private:
    // The actions of the window of `owner`, which hears what they report.
    BrowserWindowActions windowActions(BrowserSession& owner);
    IncognitoSessionParts makeIncognitoSession(const std::function<IncognitoSessionParts()>& make);
    void incognitoSessionEnded();
    bool performIncognito(BrowserSession& incognito, ShellCommand command);
    void updateVPNStatus();
    void syncShellPage();

    BrowserSession& session_;
    BrowserDownloadCenter& downloads_;
    const Clock& clock_;
    Sleeper& sleeper_;
    std::unique_ptr<BrowserLibraryPageModel> library_;
    // Kept for the process: it follows the centre on its own.
    std::unique_ptr<BrowserLauncherProgress> launcherProgress_;
    QPointer<ShellState> shell_;
    QPointer<VPNHomeModel> vpn_;
    bool attached_ = false;
    std::unique_ptr<IncognitoWindowController> incognito_;
    // Tie the running incognito session to the normal one; none between sessions.
    QMetaObject::Connection incognitoPreferences_;
    QMetaObject::Connection incognitoConfiguration_;
    std::function<std::unique_ptr<BrowserSearchModel>()> searchFactory_;
    TranslationFactory translationFactory_;
};

}  // namespace qiv
