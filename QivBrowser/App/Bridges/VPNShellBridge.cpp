#include "QivBrowser/App/Bridges/VPNShellBridge.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Desktop/FileManagerReveal.h"
#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideWindowPresenter.h"
#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace qiv {

namespace {

bool isIdle(const VPNHomeModel& model) {
    return model.state().phase.is(VPNHomeModel::Phase::Kind::Idle);
}

}  // namespace

VPNShellBridge::VPNShellBridge(VPNHomeModel& model, UserNotificationPoster& notifier, ShellState* shell,
                               Sleeper& sleeper, QObject* parent)
    : QObject(parent),
      model_(model),
      notifier_(notifier),
      shell_(shell),
      sleeper_(sleeper),
      router_(new VPNConnectionRouter(model, this)) {}

VPNShellBridge::~VPNShellBridge() = default;

QWidget* VPNShellBridge::makePage(VPNHomeModel& model, DesignFrame frame, bool stacked) {
    return new VPNPageView(model, frame, stacked);
}

bool VPNShellBridge::isTyping(const QWidget* focus) {
    if (!focus) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    return false;
}

VPNModelHooks VPNShellBridge::withShellHooks(VPNModelHooks hooks, std::function<VPNShellBridge*()> bridge) {
    hooks.navigate = [bridge](DesignFrame frame) {
        if (VPNShellBridge* self = bridge(); self && self->shell_) self->shell_->open(frame);
    };
    hooks.requestAttention = [bridge] {
        if (VPNShellBridge* self = bridge()) self->showVPN();
    };
    hooks.requestWindowAttention = [bridge] {
        if (VPNShellBridge* self = bridge(); self && self->presenter_) self->presenter_->show();
    };
    hooks.isAppActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    hooks.isUserTyping = [] { return isTyping(QApplication::focusWidget()); };
    return hooks;
}

void VPNShellBridge::wire() {
    if (wired_) return;
    wired_ = true;
    if (shell_) shell_->setConnection(router_);
    notifier_.activate();

    QPointer<VPNShellBridge> self(this);
    // The prompts show in the main window's modal layer.
    if (shell_) VPNPromptOverlay::attach(model_.connection(), shell_->modalHost());
    model_.connection().answerPageInViewFromVisibility();

    // Leaving a text field or another window becoming the main one: a prompt
    // held back while the user typed may show now, one turn later.
    auto presentDeferred = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self) self->model_.connection().presentDeferredPrompt();
        });
    };
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [presentDeferred](QWidget* old, QWidget*) {
            if (isTyping(old)) presentDeferred();
        });
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this, [presentDeferred](QWindow* window) {
            if (window) presentDeferred();
        });
        connect(gui, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
            if (self && state == Qt::ApplicationActive) self->model_.connection().appDidBecomeActive();
        });
    }
    // The authorization guide in a window of its own, which the presenter opens and closes as the model asks.
    guideWindow_ = std::make_unique<AuthorizationGuideWindowPresenter>(
        model_.connection(), [](std::function<void()> unanswered) {
            FileManagerReveal::showApplicationOr(std::move(unanswered));
        });

    // The model's changes are read one turn later, as the tray and the card need them.
    connect(&model_, &VPNHomeModel::changed, this, &VPNShellBridge::modelChanged, Qt::QueuedConnection);
    trayStatus_ = VPNHomePresentation::trayStatus(model_.state());
    QTimer::singleShot(0, this, &VPNShellBridge::profileMaybeChanged);
}

void VPNShellBridge::modelChanged() {
    const TrayStatus status = VPNHomePresentation::trayStatus(model_.state());
    if (status != trayStatus_) {
        trayStatus_ = status;
        Q_EMIT trayStatusChanged(status);
    }
    profileMaybeChanged();
}

void VPNShellBridge::profileMaybeChanged() {
    const auto& profile = model_.nodeChoice().state().profile;
    if (profileSeen_ && profile == lastProfile_) return;
    profileSeen_ = true;
    lastProfile_ = profile;
    if (!isAccountReady()) return;
    // Without a profile the card is left as it is.
    if (auto summary = model_.shellAccountSummary(); summary && shell_) shell_->setAccount(*summary);
}

void VPNShellBridge::showVPN() {
    if (shell_ && shell_->state().selection != SidebarDestination::VPN) shell_->select(SidebarDestination::VPN);
    if (presenter_) presenter_->show();
}

std::optional<DesignFrame> VPNShellBridge::servedFrame(SidebarDestination destination,
                                                       std::optional<DesignFrame> frame) {
    if (destination != SidebarDestination::VPN || !VPNPageView::handles(frame)) return std::nullopt;
    return frame.value_or(DesignFrame::M01);
}

ShellPageBuilder VPNShellBridge::pageBuilder() const {
    QPointer<VPNHomeModel> model(&model_);
    QPointer<ShellState> shell = shell_;
    PageMaker maker = pageMaker_;
    return [model, shell, maker](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
        const auto served = servedFrame(destination, frame);
        if (!served || !maker || !model) return nullptr;
        QWidget* page = maker(*model, *served, shell ? shell->stacksTwoColumnPages() : false);
        // The page is built once per frame; the window's width may cross the two-column width later.
        if (auto* vpnPage = qobject_cast<VPNPageView*>(page); vpnPage && shell) {
            QObject::connect(shell, &ShellState::changed, vpnPage, [vpnPage, shell] {
                if (shell) vpnPage->setStacked(shell->stacksTwoColumnPages());
            });
        }
        return page;
    };
}

QCoro::Task<void> VPNShellBridge::stopConnectingForTermination() {
    const auto alive = lifetime_.watch();
    if (!model_.connection().cancelConnectingForTermination()) co_return;
    if (isIdle(model_)) co_return;
    OneShot<bool> idle(false);
    const QMetaObject::Connection watching = connect(&model_, &VPNHomeModel::changed, this, [this, idle]() mutable {
        if (isIdle(model_)) idle.resolve(true);
    });
    co_await withDeadline(sleeper_, terminationWait, idle, false);
    if (!alive) co_return;
    disconnect(watching);
}

}  // namespace qiv
