#include "QivBrowser/App/Bridges/BrowserShellBridge.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserMenuAccount.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/System/BrowserLauncherProgress.h"
#include "BrowserFeature/System/BrowserPDFSaver.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/VPN/VPNNotifying.h"
#include "ShellFeature/State/ShellNotificationDestination.h"
#include "ShellFeature/State/ShellState.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace qiv {

namespace {

using D = SidebarDestination;

// The page inside a plain holder with the given margins.
QWidget* padded(QWidget* page, int left, int top, int right, int bottom) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(page);
    return holder;
}

BrowserVPNScope browserScope(ProtectionScope scope) {
    switch (scope) {
        case ProtectionScope::Global: return BrowserVPNScope::Global;
        case ProtectionScope::Rule: return BrowserVPNScope::Rule;
        case ProtectionScope::InboundCN: return BrowserVPNScope::InboundCN;
    }
    return BrowserVPNScope::Rule;
}

}  // namespace

BrowserShellBridge::BrowserShellBridge(BrowserSession& session, BrowserDownloadCenter& downloads, const Clock& clock,
                                       Sleeper& sleeper, Incognito incognito, QObject* parent)
    : ShellBrowserRouting(parent),
      session_(session),
      downloads_(downloads),
      clock_(clock),
      sleeper_(sleeper),
      library_(std::make_unique<BrowserLibraryPageModel>(session)) {
    QPointer<BrowserShellBridge> self(this);
    auto make = std::move(incognito.makeSession);
    incognito_ = std::make_unique<IncognitoWindowController>(IncognitoWindowController::Dependencies{
        .makeSession = [self, make]() -> IncognitoSessionParts {
            if (!self) return make();
            return self->makeIncognitoSession(make);
        },
        .downloads = &downloads_,
        .releaseHelpers = std::move(incognito.releaseHelpers),
        .clock = clock_,
        .sleeper = sleeper_,
    });
    incognito_->setOnSessionEnded([this] { incognitoSessionEnded(); });
    launcherProgress_ = std::make_unique<BrowserLauncherProgress>(downloads_);
    downloads_.setAppActiveProbe([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    session_.setActions(windowActions(session_));
}

BrowserShellBridge::~BrowserShellBridge() {
    // The centre outlives the bridge: nothing it is given may reach it afterwards.
    downloads_.setNotifySystem({});
    session_.setActions({});
    QObject::disconnect(incognitoPreferences_);
    QObject::disconnect(incognitoConfiguration_);
    // A window still open ends with the bridge, without a notice.
    incognito_->setOnSessionEnded({});
    incognito_.reset();
}

void BrowserShellBridge::prepareForTermination() {
    incognito_->prepareForTermination();
}

IncognitoSessionParts BrowserShellBridge::makeIncognitoSession(const std::function<IncognitoSessionParts()>& make) {
    IncognitoSessionParts parts = make();
    BrowserSession& incognito = *parts.session;
    incognito.setActions(windowActions(incognito));
    if (searchFactory_) incognito.setSearchFactory(searchFactory_);
    if (translationFactory_) {
        if (std::unique_ptr<BrowserTranslationModel> translation = translationFactory_()) {
            translation->setParent(&incognito);
            incognito.setTranslation(translation.release());
        }
    }
    incognito.setVPNStatus(session_.state().vpnStatus);
    incognito.updateConfiguration(session_.state().configuration);
    // Configuration flows only from the normal session to the incognito one;
    // the connection goes with the incognito session.
    incognitoConfiguration_ = connect(&session_, &BrowserSession::configurationChanged, &incognito, [this, &incognito] {
        incognito.updateConfiguration(session_.state().configuration);
    });
    incognito.setPreferences(session_.state().preferences);
    // Preferences flow back so the normal session saves them; equal values
    // are not written, so nothing echoes.
    incognitoPreferences_ = connect(&incognito, &BrowserSession::preferencesChanged, this, [this, &incognito] {
        const BrowserPreferences& next = incognito.state().preferences;
        if (!(session_.state().preferences == next)) session_.setPreferences(next);
    });
    return parts;
}

void BrowserShellBridge::incognitoSessionEnded() {
    QObject::disconnect(incognitoPreferences_);
    QObject::disconnect(incognitoConfiguration_);
    session_.notices().show(QString::fromUtf8(incognitoEndedNotice.data(), qsizetype(incognitoEndedNotice.size())));
}

void BrowserShellBridge::attach(ShellState* shell, VPNHomeModel* vpn, VPNNotifying* notifier) {
    if (attached_) return;
    attached_ = true;
    shell_ = shell;
    vpn_ = vpn;
    library_->setShowBrowser([this] {
        if (shell_) shell_->select(D::Browser);
    });

    if (shell) {
        const auto account = [this] {
            if (!shell_) return;
            const ShellAccountSummary& summary = shell_->state().account;
            const BrowserMenuAccount next{.name = summary.displayName, .status = summary.statusLine};
            if (session_.state().menuAccount != next) session_.setMenuAccount(next);
        };
        connect(shell, &ShellState::changed, this, account);
        account();
    }

    if (vpn) {
        vpn->connection().setIncognitoOpener([self = QPointer<BrowserShellBridge>(this)] {
            if (self) self->incognito_->open();
        });
        connect(vpn, &VPNHomeModel::changed, this, &BrowserShellBridge::updateVPNStatus, Qt::QueuedConnection);
        updateVPNStatus();
    }

    if (notifier) {
        downloads_.setNotifySystem([this, notifier](const std::string& title, const std::string& body) {
            VPNNotificationContent content{
                .identifier = QString(ShellNotification::downloadFinishedIdentifier).toStdString(),
                .title = title,
                .body = body,
            };
            spawn([notifier, content]() -> QCoro::Task<void> { co_await notifier->post(content); }, this);
        });
    }

    // Both models change many times in one turn; the page follows once they settle.
    connect(&session_, &BrowserSession::changed, this, &BrowserShellBridge::syncShellPage, Qt::QueuedConnection);
    if (shell) connect(shell, &ShellState::changed, this, &BrowserShellBridge::syncShellPage, Qt::QueuedConnection);
    syncShellPage();
}

void BrowserShellBridge::openInput(const QString& text) {
    session_.submit(text, BrowserOpenDisposition::NewTab);
}

void BrowserShellBridge::focusLocation() {
    session_.focusLocation();
}

void BrowserShellBridge::anticipateBrowsing() {
    session_.preparePage();
}

bool BrowserShellBridge::perform(ShellCommand command) {
    switch (command) {
        case ShellCommand::NewTab: session_.newTab(); return true;
        case ShellCommand::OpenLocation: session_.focusLocation(); return true;
        case ShellCommand::CloseTab: session_.closeActiveTab(); return true;
        case ShellCommand::Print:
            if (session_.hasActiveWebPage()) session_.documentCommands().print();
            return true;
        case ShellCommand::SaveAsPDF: session_.documentCommands().saveAsPDF(); return true;
        case ShellCommand::ZoomIn: session_.documentCommands().zoomIn(); return true;
        case ShellCommand::ZoomOut: session_.documentCommands().zoomOut(); return true;
        case ShellCommand::ActualSize: session_.documentCommands().resetZoom(); return true;
        case ShellCommand::Reload: session_.reload(); return true;
        case ShellCommand::Back: session_.goBack(); return true;
        case ShellCommand::Forward: session_.goForward(); return true;
        case ShellCommand::Home: session_.goHome(); return true;
        case ShellCommand::ReopenClosedTab: session_.reopenClosedTab(); return true;
        case ShellCommand::ShowAllHistory: library_->show(BrowserLibrarySection::History); return true;
        case ShellCommand::ShowBookmarks: library_->show(BrowserLibrarySection::Bookmarks); return true;
        case ShellCommand::ClearBrowsingData: session_.sheets().presentClearData(); return true;
        case ShellCommand::AddBookmark: session_.sheets().requestAddBookmark(); return true;
        case ShellCommand::Downloads: session_.openInternalPage(BrowserInternalPage::Downloads); return true;
        case ShellCommand::NewIncognitoWindow: incognito_->open(); return true;
        default: return false;
    }
}

bool BrowserShellBridge::performOutsideMainWindow(ShellCommand command) {
    if (command == ShellCommand::NewIncognitoWindow) {
        incognito_->open();
        return true;
    }
    BrowserSession* incognito = incognito_->session();
    if (!incognito || !incognito_->isKeyWindow()) return false;
    return performIncognito(*incognito, command);
}

bool BrowserShellBridge::reloadBypassingCacheOutsideMainWindow() {
    BrowserSession* incognito = incognito_->session();
    if (!incognito || !incognito_->isKeyWindow()) return false;
    incognito->reloadBypassingCache();
    return true;
}

bool BrowserShellBridge::reloadBypassingCache() {
    session_.reloadBypassingCache();
    return true;
}

bool BrowserShellBridge::performIncognito(BrowserSession& incognito, ShellCommand command) {
    switch (command) {
        case ShellCommand::NewTab: incognito.newTab(); return true;
        case ShellCommand::OpenLocation:
        case ShellCommand::FocusSearch: incognito.focusLocation(); return true;
        case ShellCommand::CloseTab: incognito.closeActiveTab(); return true;
        case ShellCommand::CloseWindow: incognito_->close(); return true;
        case ShellCommand::Print:
            if (incognito.hasActiveWebPage()) incognito.documentCommands().print();
            return true;
        case ShellCommand::SaveAsPDF: incognito.documentCommands().saveAsPDF(); return true;
        case ShellCommand::ZoomIn: incognito.documentCommands().zoomIn(); return true;
        case ShellCommand::ZoomOut: incognito.documentCommands().zoomOut(); return true;
        case ShellCommand::ActualSize: incognito.documentCommands().resetZoom(); return true;
        case ShellCommand::Reload: incognito.reload(); return true;
        case ShellCommand::Back: incognito.goBack(); return true;
        case ShellCommand::Forward: incognito.goForward(); return true;
        case ShellCommand::Home: incognito.goHome(); return true;
        case ShellCommand::ReopenClosedTab: incognito.reopenClosedTab(); return true;
        case ShellCommand::AddBookmark: incognito.sheets().requestAddBookmark(); return true;
        case ShellCommand::Downloads: incognito.openInternalPage(BrowserInternalPage::Downloads); return true;
        // History, the bookmark list, clearing data and the rest stay with the shell.
        default: return false;
    }
}

ShellPageBuilder BrowserShellBridge::pageBuilder() const {
    QPointer<const BrowserShellBridge> self(this);
    return [self](SidebarDestination destination, std::optional<DesignFrame>) -> QWidget* {
        if (!self) return nullptr;
        switch (destination) {
            case D::Browser: {
                auto* page = new BrowserPageView(
                    BrowserPageView::Dependencies{
                        .session = self->session_, .clock = self->clock_, .sleeper = self->sleeper_},
                    BrowserPageView::Chrome::Card);
                return padded(page, browserMargin, 0, browserMargin, browserMargin);
            }
            case D::Collections: {
                // Its sheets (the bookmark editor, clearing data) and their notices
                // show over it: the browser page is not on screen.
                auto* page = new BrowserLibraryPageView(*self->library_, self->clock_, &self->session_.sheets(),
                                                        &self->sleeper_);
                return padded(page, libraryMargin, libraryTopMargin, libraryMargin, libraryMargin);
            }
            default: return nullptr;
        }
    };
}

BrowserVPNStatus::Phase BrowserShellBridge::browserPhase(VPNHomeModel::Phase::Kind kind) {
    using K = VPNHomeModel::Phase::Kind;
    using P = BrowserVPNStatus::Phase;
    switch (kind) {
        case K::AwaitingUser:
        case K::Retrying:
        case K::Preparing:
        case K::Connecting:
        case K::Reasserting: return P::Connecting;
        case K::Connected: return P::Connected;
        case K::Idle:
        case K::Disconnecting: return P::Disconnected;
    }
    return P::Disconnected;
}

BrowserVPNStatus BrowserShellBridge::vpnStatus(VPNHomeModel::Phase::Kind kind, ProtectionScope scope,
                                               const TrayConnectionSummary& summary, bool canConnect) {
    BrowserVPNStatus status;
    status.phase = browserPhase(kind);
    if (status.phase == BrowserVPNStatus::Phase::Connected && summary.flag) {
        status.regionName = summary.nodeTitle.toStdString();
    }
    status.scope = browserScope(scope);
    status.canConnect = canConnect;
    return status;
}

void BrowserShellBridge::updateVPNStatus() {
    if (!vpn_) return;
    const auto kind = vpn_->state().phase.kind();
    const TrayConnectionSummary summary =
        browserPhase(kind) == BrowserVPNStatus::Phase::Connected ? vpn_->traySummary() : TrayConnectionSummary{};
    const BrowserVPNStatus next =
        vpnStatus(kind, vpn_->state().scope, summary, shell_ && shell_->connection() != nullptr);
    if (session_.state().vpnStatus != next) session_.setVPNStatus(next);
    BrowserSession* incognito = incognito_->session();
    if (incognito && incognito->state().vpnStatus != next) incognito->setVPNStatus(next);
}

void BrowserShellBridge::syncShellPage() {
    if (!shell_ || shell_->state().selection != D::Browser) return;
    const DesignFrame wanted =
        session_.activeInternalPage() == BrowserInternalPage::Downloads ? DesignFrame::M18 : DesignFrame::M06;
    if (shell_->currentFrame() != wanted) shell_->open(wanted);
}

BrowserWindowActions BrowserShellBridge::windowActions(BrowserSession& owner) {
    QPointer<BrowserShellBridge> self(this);
    // What a window's own action reports goes to that window's session.
    QPointer<BrowserSession> session(&owner);
    BrowserWindowActions actions;
    actions.openIncognito = [self](const std::optional<QUrl>& url) {
        if (self) self->incognito_->open(url);
    };
    actions.showLibrary = [self](BrowserLibrarySection section) {
        if (!self) return;
        self->library_->show(section);
        if (self->shell_) self->shell_->select(D::Collections);
    };
    actions.openSettings = [self] {
        if (self && self->shell_) self->shell_->open(DesignFrame::M10);
    };
    actions.showVPN = [self] {
        if (self && self->shell_) self->shell_->select(D::VPN);
    };
    actions.connectVPN = [self] {
        if (!self || !self->shell_) return;
        if (ShellConnectionRouting* connection = self->shell_->connection()) {
            connection->perform(ShellCommand::ToggleConnection);
        }
    };
    actions.toggleFullScreen = [] {
        QWidget* window = QApplication::activeWindow();
        if (!window) return;
        if (window->isFullScreen()) {
            window->showNormal();
        } else {
            window->showFullScreen();
        }
    };
    actions.openAccount = [self] {
        if (self && self->shell_) self->shell_->open(DesignFrame::M21);
    };
    actions.savePDF = [self, session](const QString& suggestedName, const QByteArray& data) {
        if (!self) return;
        BrowserPDFSaver::save(data, suggestedName, self->downloads_.state().directory, QApplication::activeWindow(),
                              [session](const QString& message) {
                                  if (session) session->notices().show(message);
                              });
    };
    return actions;
}

}  // namespace qiv
