#include "BrowserFeature/Views/Window/BrowserAlertHost.h"

#include "BrowserFeature/Views/Kit/BrowserKeyHold.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"

#include <QtCore/QEvent>

namespace qiv {

BrowserAlertHost::BrowserAlertHost(std::function<std::optional<Alert>()> pending, const BrowserPalette& palette,
                                   QWidget* parent)
    : QWidget(parent),
      pending_(std::move(pending)),
      palette_(palette),
      hold_(new BrowserKeyHold(*this, [this] { return static_cast<QWidget*>(container_); })) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

BrowserAlertView* BrowserAlertHost::alert() const {
    return container_ ? qobject_cast<BrowserAlertView*>(container_->content()) : nullptr;
}

bool BrowserAlertHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BrowserAlertHost::refresh() {
    const auto wanted = pending_();
    const QString identity = wanted ? wanted->identity : QString();
    if (identity == identity_ && (container_ != nullptr) == wanted.has_value()) return;
    const bool wasShowing = isShowing();
    if (container_) {
        hold_->keepKeyboard(*container_);
        container_->hide();
        // Later: the press that answered may still be running in it.
        container_->deleteLater();
        container_ = nullptr;
    }
    identity_ = identity;
    if (!wanted) {
        hide();
        if (wasShowing) Q_EMIT showingChanged();
        return;
    }
    auto* view = new BrowserAlertView(wanted->texts, wanted->act, wanted->cancel, palette_);
    container_ = new BrowserModalContainer(BrowserAlertView::width, wanted->cancel, view, palette_, this);
    container_->setGeometry(rect());
    container_->show();
    show();
    raise();
    container_->setFocus();
    if (!wasShowing) Q_EMIT showingChanged();
}

}  // namespace qiv
