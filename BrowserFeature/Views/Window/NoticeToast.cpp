#include "BrowserFeature/Views/Window/NoticeToast.h"

#include "BrowserFeature/Session/BrowserNotices.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {
namespace {

constexpr double noticeToastSidePadding = 16;
constexpr double noticeToastSpacing = 14;

// The action's title in the brand colour, without chrome.
class ToastActionButton : public QAbstractButton {
public:
    ToastActionButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setFont(QivTypography::labelMedium.font());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))), int(NoticeToast::capsuleHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, QivColors::Brand::gradientStart);
        painter.drawText(QRectF(rect()), int(Qt::AlignCenter), text());
    }
};

// Clears the notice once its time is up. A wait that was called off (a newer
// notice took its place) clears nothing: the newer one stays.
QCoro::Task<void> expire(BrowserNotices* notices, Sleeper* sleeper, int noticeID, Nanoseconds after,
                         LifetimeGuard::Watch alive, CancelToken token) {
    const auto outcome = co_await sleeper->sleepQuietly(after, token);
    if (!alive || outcome != SleepOutcome::Elapsed) co_return;
    notices->dismiss(noticeID);
}

double noticeToastTextWidth(const QString& text) {
    return QFontMetricsF(QivTypography::caption.font()).horizontalAdvance(text);
}

}  // namespace

NoticeToast::NoticeToast(BrowserNotices& notices, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), notices_(notices), sleeper_(sleeper), noticesAlive_(&notices) {
    setObjectName(QStringLiteral("noticeToast"));
    parent->installEventFilter(this);
    hide();
    connect(&notices_, &BrowserNotices::changed, this, [this] { refresh(); });
    // A notice already there was posted before this page existed: not for it.
    if (const auto& notice = notices_.notice()) shownID_ = notice->id;
    refresh();
}

NoticeToast::~NoticeToast() {
    lifetime_.end();
    expiry_.cancel();
}

bool NoticeToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) place();
        // The page leaves the screen: its notice ends with it rather than wait
        // for the page to come back. On the next turn: the page may be hidden
        // by its own destructor, and the change reaches what observes it.
        if (event->type() == QEvent::Hide && !event->spontaneous() && shownID_ && isVisibleTo(parentWidget())) {
            expiry_.cancel();
            if (BrowserNotices* notices = noticesAlive_.data())
                QMetaObject::invokeMethod(
                    notices, [notices, id = *shownID_] { notices->dismiss(id); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeToast::refresh() {
    const auto& notice = notices_.notice();
    const std::optional<int> id = notice ? std::optional(notice->id) : std::nullopt;
    if (id == shownID_) return;
    shownID_ = id;
    expiry_.cancel();
    if (action_) {
        action_->hide();
        // Later: its own press may be what cleared the notice.
        action_->deleteLater();
        action_ = nullptr;
    }
    // A notice posted while the page was off screen (or before it was built)
    // was for a moment nobody saw here: it is not shown later.
    if (!notice || !parentWidget() || !parentWidget()->isVisible()) {
        hide();
        return;
    }
    setAccessibleName(notice->text);
    if (const auto action = notice->action) {
        action_ = new ToastActionButton(action->title(), this);
        connect(action_, &QAbstractButton::clicked, this, [this, action = *action] { notices_.perform(action); });
        action_->show();
    }
    const Nanoseconds after = notice->action ? actionDuration : plainDuration;
    expiry_ = spawn([notices = &notices_, sleeper = &sleeper_, noticeID = *id, after, alive = lifetime_.watch()](
                        CancelToken token) { return expire(notices, sleeper, noticeID, after, alive, token); },
                    this);
    place();
    show();
    raise();
    update();
}

void NoticeToast::place() {
    const auto& notice = notices_.notice();
    if (!notice || !parentWidget()) return;
    const double buttonWidth = action_ ? action_->sizeHint().width() + noticeToastSpacing : 0;
    const double wanted =
        noticeToastSidePadding + noticeToastTextWidth(notice->text) + buttonWidth + noticeToastSidePadding;
    const double width = std::ceil(std::min(wanted, capsuleMaximumWidth));
    const QSize outer = parentWidget()->size();
    setGeometry(int((outer.width() - width) / 2), int(outer.height() - bottomGap - capsuleHeight), int(width),
                int(capsuleHeight));
    if (action_)
        action_->setGeometry(int(width - noticeToastSidePadding - action_->sizeHint().width()), 0,
                             action_->sizeHint().width(), int(capsuleHeight));
}

QString NoticeToast::shownText() const {
    const auto& notice = notices_.notice();
    if (!notice) return {};
    const double buttonWidth = action_ ? action_->sizeHint().width() + noticeToastSpacing : 0;
    const double room = width() - 2 * noticeToastSidePadding - buttonWidth;
    return QFontMetricsF(QivTypography::caption.font()).elidedText(notice->text, Qt::ElideMiddle, room);
}

void NoticeToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QivColors::Overlay::scrimModal.color());
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    qivTextStyle(painter, QivTypography::caption);
    qivForeground(painter, QivColors::Text::onPrimary);
    const double buttonWidth = action_ ? action_->sizeHint().width() + noticeToastSpacing : 0;
    painter.drawText(
        QRectF(noticeToastSidePadding, 0, bounds.width() - 2 * noticeToastSidePadding - buttonWidth, bounds.height()),
        int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
}

}  // namespace qiv
