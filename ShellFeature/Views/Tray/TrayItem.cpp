#include "ShellFeature/Views/Tray/TrayItem.h"

#include "CoreKit/Async/Spawn.h"
#include "ShellFeature/Views/Tray/TrayIcon.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QSystemTrayIcon>

namespace qiv {

TrayItem::TrayItem(TrayPanelActions actions, std::function<TrayPanelView::Content()> content, Options options,
                   QObject* parent)
    : QObject(parent), actions_(std::move(actions)), content_(std::move(content)), options_(std::move(options)) {}

TrayItem::~TrayItem() {
    lifetime_.end();
    delete panel_;
}

void TrayItem::start() {
    // Cancelled with the item, so no wait outlives it.
    spawn(
        [this](CancelToken cancel) -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            for (auto waited = std::chrono::milliseconds(0); waited < options_.hostTimeout; waited += options_.poll) {
                if (options_.hostExists()) break;
                co_await options_.sleeper->sleep(options_.poll, cancel);
                if (!alive) co_return;
            }
            makeIcon();
            while (true) {
                co_await options_.sleeper->sleep(options_.recheck, cancel);
                if (!alive) co_return;
                const bool now = trayAvailableNow();
                if (now == hasTray_) continue;
                hasTray_ = now;
                Q_EMIT trayChanged(now);
            }
        },
        this);
}

bool TrayItem::trayAvailableNow() const {
    return options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayItem::makeIcon() {
    if (icon_) return;
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setIcon(TrayIcon::icon(status_));
    icon_->setToolTip(accessibilityLabel(status_));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) openPanel();
    });
    icon_->show();
    hasTray_ = trayAvailableNow();
    Q_EMIT trayDecided(hasTray_);
}

bool TrayItem::hasTray() const {
    return icon_ && hasTray_;
}

void TrayItem::setStatus(TrayStatus status) {
    if (status == status_) return;
    status_ = status;
    if (icon_) {
        icon_->setIcon(TrayIcon::icon(status_));
        icon_->setToolTip(accessibilityLabel(status_));
    }
    if (panel_ && panel_->isVisible()) panel_->setContent(content_());
}

QPoint TrayItem::panelPosition(QRect iconGeometry, QPoint pointer, QSize panel, QRect screen) {
    QPoint at;
    if (iconGeometry.isEmpty()) {
        at = pointer;
    } else {
        // Under an icon in the upper half of the screen, over one in the lower half.
        const bool below = iconGeometry.center().y() < screen.center().y();
        at = QPoint(iconGeometry.center().x() - panel.width() / 2,
                    below ? iconGeometry.bottom() + 1 : iconGeometry.top() - panel.height());
    }
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height())));
    return at;
}

TrayPanelActions TrayItem::closingActions() {
    // The panel goes first, then the action runs: a window already shown and
    // active would otherwise leave the popup standing over it, and a window
    // raised while the popup holds the grab does not get the keyboard.
    const auto closing = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            if (panel_) panel_->close();
            action();
        };
    };
    TrayPanelActions actions = actions_;
    actions.showMainWindow = closing(actions_.showMainWindow);
    actions.newTab = closing(actions_.newTab);
    actions.quit = closing(actions_.quit);
    actions.open = [this, open = actions_.open](DesignFrame page) {
        if (panel_) panel_->close();
        open(page);
    };
    // The switch stays: the panel is where its result (connecting, connected) shows.
    return actions;
}

void TrayItem::openPanel() {
    if (!panel_) {
        panel_ = new TrayPanelView(content_(), closingActions());
        panel_->setWindowFlag(Qt::Popup);
        panel_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        panel_->setContent(content_());
    }
    const QRect iconGeometry = icon_ ? icon_->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.isEmpty() ? pointer : iconGeometry.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    panel_->move(panelPosition(iconGeometry, pointer, panel_->size(), screen->availableGeometry()));
    panel_->show();
    panel_->raise();
    refreshPanelWhileShown();
}

void TrayItem::refreshPanelWhileShown() {
    if (refreshing_) return;
    refreshing_ = true;
    spawn(
        [this](CancelToken cancel) -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            while (true) {
                co_await options_.sleeper->sleep(panelRefresh, cancel);
                if (!alive) co_return;
                if (!panel_ || !panel_->isVisible()) break;
                panel_->setContent(content_());
            }
            refreshing_ = false;
        },
        this);
}

}  // namespace qiv
