#include "DesignKit/Views/QivToast.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivTextLayout.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextDocument>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QVariant>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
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
    // Clear of the frames too where the page has room for that (beside a
    // list rather than between a row's texts).
    const std::vector<QRect> withFrames = contentIn(host_, view_, true);
    QRect at = placement(area, size, options_.bottomGap, withFrames);
    const bool clear = std::none_of(withFrames.begin(), withFrames.end(), [&](const QRect& shown) {
        return shown.adjusted(-controlClearance, -controlClearance, controlClearance, controlClearance).intersects(at);
    });
    if (!clear) at = placement(area, size, options_.bottomGap, contentIn(host_, view_));
    view_->setGeometry(at);
    // Over everything, also what the host made after the toast came up.
    view_->raise();
}

namespace {

// The place of `at`'s band (only its x moves) clear of `content` by the
// clearance, centred in the gap nearest `at`; none when the band has no gap
// wide enough.
std::optional<QRect> toastClearInBand(const QRect& area, QRect at, const std::vector<QRect>& content) {
    std::vector<std::pair<int, int>> blocked;
    for (const QRect& shown : content) {
        const QRect kept = shown.adjusted(-QivToastOverlay::controlClearance, -QivToastOverlay::controlClearance,
                                          QivToastOverlay::controlClearance, QivToastOverlay::controlClearance);
        if (kept.top() <= at.bottom() && kept.bottom() >= at.top()) blocked.emplace_back(kept.left(), kept.right());
    }
    std::sort(blocked.begin(), blocked.end());
    std::optional<int> best;
    const auto consider = [&](int left, int right) {
        if (right - left + 1 < at.width()) return;
        const int x = left + (right + 1 - left - at.width()) / 2;
        if (!best || std::abs(x - at.left()) < std::abs(*best - at.left())) best = x;
    };
    int from = area.left();
    for (const auto& [left, right] : blocked) {
        if (left > from) consider(from, left - 1);
        from = std::max(from, right + 1);
    }
    consider(from, area.right());
    if (!best) return std::nullopt;
    at.moveLeft(*best);
    return at;
}

}  // namespace

QRect QivToastOverlay::placement(const QRect& area, QSize size, int bottomGap, const std::vector<QRect>& content) {
    const QRect first(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - bottomGap - size.height(),
                      size.width(), size.height());
    const auto covered = [&](const QRect& at) {
        std::optional<int> highest;
        for (const QRect& shown : content) {
            const QRect kept = shown.adjusted(-controlClearance, -controlClearance, controlClearance, controlClearance);
            if (kept.intersects(at)) highest = std::min(highest.value_or(shown.top()), shown.top());
        }
        return highest;
    };
    if (!covered(first)) return first;
    // Lower, in the gap the first place leaves below it.
    QRect low = first;
    low.moveBottom(area.bottom() - controlClearance);
    if (low.top() >= area.top() && !covered(low)) return low;
    // Higher: each step moves above the highest thing it still covers, so it
    // ends within as many steps as there are.
    std::optional<QRect> risen;
    QRect at = first;
    for (std::size_t step = 0; step <= content.size(); ++step) {
        if (!covered(at)) {
            risen = at;
            break;
        }
        at.moveBottom(*covered(at) - 1 - controlClearance);
        if (at.top() < area.top()) break;
    }
    // Risen into the upper half it would stand in the middle of the page:
    // aside, in the lowest band with room (an empty column beside a full
    // list), in the gap nearest the centre line, comes first there. The
    // bands worth trying are the first place's, the bottom edge's and those
    // just above or below a thing shown.
    const int middle = area.top() + area.height() / 2;
    if (risen && risen->top() >= middle) return *risen;
    std::vector<int> tops;
    for (const QRect& shown : content) {
        tops.push_back(shown.top() - controlClearance - size.height());
        tops.push_back(shown.bottom() + 1 + controlClearance);
    }
    std::sort(tops.begin(), tops.end(), std::greater<>());
    tops.insert(tops.begin(), {first.top(), low.top()});
    const auto aside = [&](bool lowerHalf) -> std::optional<QRect> {
        for (const int top : tops) {
            if (top < area.top() || top > low.top() || (top >= middle) != lowerHalf) continue;
            QRect band = first;
            band.moveTop(top);
            if (const std::optional<QRect> clear = toastClearInBand(area, band, content)) return clear;
        }
        return std::nullopt;
    };
    if (const std::optional<QRect> clear = aside(true)) return *clear;
    if (risen) return *risen;
    if (const std::optional<QRect> clear = aside(false)) return *clear;
    // No clear place on the page: over its bottom edge, above everything.
    QRect edge = first;
    edge.moveBottom(area.bottom() - controlClearance);
    return edge;
}

namespace {

bool isControl(const QWidget& widget) {
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
        qobject_cast<const QAbstractSlider*>(&widget))
        return true;
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget)) return !text->isReadOnly();
    return false;
}

// Where a label's text is drawn inside it: a wide label's short line covers only its own part.
QRect textRect(const QLabel& label) {
    const QRect inside = label.contentsRect();
    if (label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return inside;
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(label.font()).boundingRect(inside, flags, label.text()) & inside;
}

// The rows of a list or table in sight, in the view's coordinates: the list's
// empty space below its last row is no text.
std::vector<QRect> rowsInSight(const QAbstractItemView& view) {
    std::vector<QRect> rows;
    const QAbstractItemModel* model = view.model();
    const QWidget* viewport = view.viewport();
    if (!model || !viewport) return rows;
    const QRect sight = viewport->rect();
    const QPoint origin = viewport->mapTo(&view, QPoint(0, 0));
    QModelIndex index = view.indexAt(QPoint(sight.left() + 1, sight.top() + 1));
    if (!index.isValid()) index = model->index(0, 0, view.rootIndex());
    // Only as many as fit in the viewport, however long the list.
    for (int row = index.row(); row < model->rowCount(view.rootIndex()); ++row) {
        const QRect shown = view.visualRect(model->index(row, 0, view.rootIndex()));
        if (!shown.isValid() || shown.top() > sight.bottom()) break;
        if (shown.bottom() < sight.top()) continue;
        rows.push_back(QRect(sight.left(), shown.top(), sight.width(), shown.height()).intersected(sight).translated(origin));
        if (int(rows.size()) > sight.height()) break;
    }
    return rows;
}

}  // namespace

std::vector<QRect> QivToastOverlay::contentIn(const QWidget& host, const QWidget* except, bool framesToo) {
    std::vector<QRect> found;
    for (const QWidget* widget : host.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&host)) continue;
        if (except && (widget == except || except->isAncestorOf(widget))) continue;
        std::vector<QRect> parts;
        if (widget->property(frameMark).toBool()) {
            if (framesToo) parts.push_back(widget->rect());
        } else if (isControl(*widget)) {
            // Disabled ones too: their text is still read.
            parts.push_back(widget->rect());
        } else if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            parts.push_back(textRect(*label));
        } else if (const auto* list = qobject_cast<const QAbstractItemView*>(widget)) {
            parts = rowsInSight(*list);
        } else if (widget->property(textMark).toBool()) {
            parts.push_back(widget->rect());
        }
        for (const QRect& part : parts) {
            // Only what shows of it: a control scrolled out of its view is not covered.
            QRect shown(widget->mapTo(&host, part.topLeft()), part.size());
            for (const QWidget* up = widget->parentWidget(); up && up != &host; up = up->parentWidget())
                shown &= QRect(up->mapTo(&host, QPoint(0, 0)), up->size());
            shown &= host.rect();
            if (!shown.isEmpty()) found.push_back(shown);
        }
    }
    return found;
}

void QivToastOverlay::markAsText(QWidget& widget) {
    widget.setProperty(textMark, true);
}

void QivToastOverlay::markAsFrame(QWidget& widget) {
    widget.setProperty(frameMark, true);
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
