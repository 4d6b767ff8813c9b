#include "SettingsFeature/Views/Kit/SettingsToast.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivTextLayout.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qiv {

SettingsToastView::SettingsToastView(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text_);
}

void SettingsToastView::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_);
    update();
}

QSize SettingsToastView::sizeFor(int maximumWidth) const {
    const double inner = std::max(1.0, maximumWidth - 2 * horizontalPadding);
    const QivTextLayout layout(text_, QivTypography::labelMedium, inner);
    return {int(std::ceil(layout.size().width() + 2 * horizontalPadding)),
            int(std::ceil(layout.size().height() + 2 * verticalPadding))};
}

void SettingsToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box(rect());
    const double radius = std::min(box.height(), box.width()) / 2;
    capsule.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setOpacity(fillOpacity);
    painter.fillPath(capsule, QivColors::Text::primary.color());
    painter.restore();
    const QivTextLayout layout(text_, QivTypography::labelMedium, width() - 2 * horizontalPadding);
    qivForeground(painter, QivColors::Text::onPrimary);
    layout.draw(painter, QPointF((width() - layout.size().width()) / 2, verticalPadding));
}

ToastOverlay::ToastOverlay(QWidget& host, Sleeper& sleeper, std::function<void()> consume)
    : QObject(&host), host_(host), sleeper_(sleeper), consume_(std::move(consume)) {
    host_.installEventFilter(this);
}

ToastOverlay::~ToastOverlay() {
    // The screen goes: a toast still waiting counts as seen.
    if (text_ && waiting_) {
        wait_.cancel();
        if (consume_) consume_();
    }
}

void ToastOverlay::setText(const std::optional<QString>& text) {
    if (text == text_) return;
    const bool removed = text_ && !text;
    text_ = text;
    wait_.cancel();
    if (removed) {
        delete view_;
        // Not again when its time already ran out.
        if (std::exchange(waiting_, false)) consumeNow();
        return;
    }
    if (!view_) view_ = new SettingsToastView(*text_, &host_);
    view_->setText(*text_);
    place();
    view_->show();
    view_->raise();
    QPointer<ToastOverlay> self(this);
    waiting_ = true;
    wait_ = spawn(
        [self, &sleeper = sleeper_](CancelToken token) -> QCoro::Task<void> {
            if (co_await sleeper.sleepQuietly(duration, token) != SleepOutcome::Elapsed) co_return;
            if (!self) co_return;
            self->waiting_ = false;
            self->consumeNow();
        },
        this);
}

void ToastOverlay::consumeNow() {
    // A copy: the owner clears its text here, which comes back to setText.
    const auto consume = consume_;
    if (consume) consume();
}

void ToastOverlay::place() {
    if (!view_) return;
    const QSize size = view_->sizeFor(host_.width());
    view_->setGeometry((host_.width() - size.width()) / 2,
                       host_.height() - int(SettingsMetrics::toastBottom) - size.height(), size.width(),
                       size.height());
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &host_ && event->type() == QEvent::Resize) place();
    return false;
}

}  // namespace qiv
