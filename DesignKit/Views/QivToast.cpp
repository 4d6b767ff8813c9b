#include "DesignKit/Views/QivToast.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivTextLayout.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qiv {

QivToastStyle QivToastStyle::notice() {
    return {QivTypography::body, false, 0.92};
}

QivToastStyle QivToastStyle::settings() {
    return {QivTypography::labelMedium, true, 0.88};
}

QivToast::QivToast(QString text, QivToastStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void QivToast::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize QivToast::sizeHint() const {
    if (style_.wraps) return sizeFor(std::numeric_limits<int>::max() / 2);
    const QFontMetricsF metrics(style_.text.font());
    return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * horizontalPadding)),
            int(std::ceil(style_.text.lineHeight + 2 * verticalPadding))};
}

QSize QivToast::sizeFor(int maximumWidth) const {
    if (!style_.wraps) return sizeHint();
    const double inner = std::max(1.0, maximumWidth - 2 * horizontalPadding);
    const QivTextLayout layout(text_, style_.text, inner);
    return {int(std::ceil(layout.size().width() + 2 * horizontalPadding)),
            int(std::ceil(layout.size().height() + 2 * verticalPadding))};
}

void QivToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = std::min(bounds.height(), bounds.width()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    QColor fill = QivColors::Text::primary.color();
    fill.setAlphaF(float(fill.alphaF() * style_.fillOpacity));
    painter.fillPath(capsule, fill);
    qivForeground(painter, QivColors::Text::onPrimary);
    if (style_.wraps) {
        const QivTextLayout layout(text_, style_.text, width() - 2 * horizontalPadding);
        layout.draw(painter, QPointF((width() - layout.size().width()) / 2, verticalPadding));
        return;
    }
    qivTextStyle(painter, style_.text);
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

QivToastQueue::QivToastQueue(QWidget& window) : QObject(&window) {}

QivToastQueue& QivToastQueue::of(QWidget& widget) {
    QWidget* window = widget.window();
    if (auto* queue = window->findChild<QivToastQueue*>(QString(), Qt::FindDirectChildrenOnly)) return *queue;
    return *new QivToastQueue(*window);
}

bool QivToastQueue::request(QivToastOverlay& overlay) {
    if (!current_ || current_ == &overlay) {
        current_ = &overlay;
        return true;
    }
    const bool queued =
        std::any_of(waiting_.begin(), waiting_.end(), [&](const auto& entry) { return entry == &overlay; });
    if (!queued) waiting_.emplace_back(&overlay);
    return false;
}

void QivToastQueue::release(QivToastOverlay& overlay) {
    std::erase_if(waiting_, [&](const auto& entry) { return !entry || entry == &overlay; });
    if (current_ && current_ != &overlay) return;
    current_ = nullptr;
    while (!waiting_.empty()) {
        QPointer<QivToastOverlay> next = waiting_.front();
        waiting_.pop_front();
        if (!next) continue;
        current_ = next;
        next->start();
        return;
    }
}

QivToastOverlay::QivToastOverlay(QWidget& host, Sleeper& sleeper, QivToastStyle style, Options options, Ended ended)
    : QObject(&host),
      host_(host),
      sleeper_(sleeper),
      style_(std::move(style)),
      options_(options),
      ended_(std::move(ended)) {
    host_.installEventFilter(this);
}

QivToastOverlay* QivToastOverlay::consuming(QWidget& host, Sleeper& sleeper, QivToastStyle style,
                                            std::function<void()> consume) {
    return new QivToastOverlay(host, sleeper, std::move(style), {},
                               [consume = std::move(consume)](const QString&, Ending ending) {
                                   if (ending != Ending::Replaced && consume) consume();
                               });
}

QivToastOverlay::~QivToastOverlay() {
    const std::optional<QString> text = text_;
    const Phase phase = phase_;
    wait_.cancel();
    leaveQueue();
    delete view_.data();
    // The screen goes: a toast still due counts as seen.
    if (text && (phase == Phase::Waiting || phase == Phase::Running)) report(*text, Ending::Removed);
}

void QivToastOverlay::setText(const std::optional<QString>& text) {
    if (text == text_) return;
    const std::optional<QString> old = text_;
    const Phase phase = phase_;
    text_ = text;
    if (!text_) {
        stop();
        // Not again when its time already ran out.
        if (old && (phase == Phase::Waiting || phase == Phase::Running)) report(*old, Ending::Removed);
        return;
    }
    switch (phase) {
        case Phase::Waiting: return;  // its turn shows the newest text
        case Phase::None: tryToShow(); return;
        case Phase::Running:
        case Phase::Spent:
            wait_.cancel();
            start();
            // The old wait ends; the owner hears of it once the new text is up.
            if (phase == Phase::Running && old) report(*old, Ending::Replaced);
            return;
    }
}

bool QivToastOverlay::hostShown() const {
    return options_.whileHidden == WhileHidden::Runs || host_.isVisible();
}

void QivToastOverlay::tryToShow() {
    phase_ = Phase::Waiting;
    if (!text_ || !hostShown()) return;
    queue_ = &QivToastQueue::of(host_);
    if (queue_->request(*this)) start();
}

void QivToastOverlay::start() {
    if (!text_) return;
    phase_ = Phase::Running;
    if (!view_) view_ = new QivToast(*text_, style_, &host_);
    view_->setText(*text_);
    place();
    view_->show();
    view_->raise();
    QPointer<QivToastOverlay> self(this);
    const QString text = *text_;
    wait_ = spawn(
        [self, &sleeper = sleeper_, text](CancelToken token) -> QCoro::Task<void> {
            if (co_await sleeper.sleepQuietly(duration, token) != SleepOutcome::Elapsed) co_return;
            if (!self || self->phase_ != Phase::Running || self->text_ != text) co_return;
            // Shown until the owner clears the text.
            self->phase_ = Phase::Spent;
            self->report(text, Ending::Elapsed);
        },
        this);
}

void QivToastOverlay::stop() {
    wait_.cancel();
    delete view_.data();
    phase_ = Phase::None;
    leaveQueue();
}

void QivToastOverlay::leaveQueue() {
    if (QPointer<QivToastQueue> queue = std::exchange(queue_, nullptr)) queue->release(*this);
}

void QivToastOverlay::place() {
    if (!view_) return;
    const QRect area = host_.rect().marginsRemoved(options_.inset);
    const QSize size = view_->sizeFor(area.width());
    view_->setGeometry(placement(area, size, options_.bottomGap, controlsIn(host_, view_)));
}

QRect QivToastOverlay::placement(const QRect& area, QSize size, int bottomGap, const std::vector<QRect>& controls) {
    const QRect first(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - bottomGap - size.height(),
                      size.width(), size.height());
    QRect at = first;
    // Each step moves above the highest control it still covers, so it ends
    // within as many steps as there are controls.
    for (std::size_t step = 0; step <= controls.size(); ++step) {
        std::optional<int> highest;
        for (const QRect& control : controls)
            if (control.intersects(at)) highest = std::min(highest.value_or(control.top()), control.top());
        if (!highest) return at;
        at.moveBottom(*highest - 1 - controlClearance);
        if (at.top() < area.top()) break;
    }
    return first;
}

std::vector<QRect> QivToastOverlay::controlsIn(const QWidget& host, const QWidget* except) {
    std::vector<QRect> found;
    for (const QWidget* widget : host.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&host) || !widget->isEnabled()) continue;
        if (except && (widget == except || except->isAncestorOf(widget))) continue;
        const bool control =
            qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
            qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
            qobject_cast<const QAbstractSlider*>(widget) ||
            (qobject_cast<const QTextEdit*>(widget) && !static_cast<const QTextEdit*>(widget)->isReadOnly()) ||
            (qobject_cast<const QPlainTextEdit*>(widget) && !static_cast<const QPlainTextEdit*>(widget)->isReadOnly());
        if (!control) continue;
        // Only what shows of it: a control scrolled out of its view is not covered.
        QRect shown(widget->mapTo(&host, QPoint(0, 0)), widget->size());
        for (const QWidget* up = widget->parentWidget(); up && up != &host; up = up->parentWidget())
            shown &= QRect(up->mapTo(&host, QPoint(0, 0)), up->size());
        shown &= host.rect();
        if (!shown.isEmpty()) found.push_back(shown);
    }
    return found;
}

void QivToastOverlay::report(const QString& text, Ending ending) {
    // A copy: the owner's answer may come back here and replace the hook.
    const Ended ended = ended_;
    if (ended) ended(text, ending);
}

bool QivToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &host_) return false;
    switch (event->type()) {
        case QEvent::Resize: place(); break;
        case QEvent::LayoutRequest:
            // The host lays its controls out anew (a page rebuilt under the
            // toast): place it again once the new places have settled.
            if (view_ && !placeQueued_) {
                placeQueued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        placeQueued_ = false;
                        place();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::Show:
            if (!event->spontaneous() && phase_ == Phase::Waiting && !queue_) tryToShow();
            break;
        case QEvent::Hide: {
            if (event->spontaneous() || options_.whileHidden == WhileHidden::Runs || phase_ == Phase::None) break;
            const Phase phase = phase_;
            stop();
            if (options_.whileHidden == WhileHidden::Waits) {
                phase_ = Phase::Waiting;
                break;
            }
            const std::optional<QString> text = std::exchange(text_, std::nullopt);
            if (text && phase != Phase::Spent) report(*text, Ending::Removed);
            break;
        }
        default: break;
    }
    return false;
}

}  // namespace qiv
