#include "SettingsFeature/Views/Promotions/PromotionOverlayView.h"

#include "CoreKit/BoundedText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShortcut>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The card: its colour behind the content, clipped to its corners.
class PromotionOverlayCard final : public QWidget {
public:
    PromotionOverlayCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        setObjectName(QStringLiteral("promotion.card"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QivColors::Background::card.color());
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    // Clicks on the card never reach the backdrop.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    double radius_;
};

// The picture scaled to fit the room it is given, aspect kept, centred.
class PromotionOverlayPicture final : public QWidget {
public:
    PromotionOverlayPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("promotion.picture"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(0, 0);
    }
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

    QRect imageRect() const {
        if (image_.isNull() || width() <= 0 || height() <= 0) return {};
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imageRect(), image_);
    }

private:
    QImage image_;
};

// The title on at most two lines, the second cut off at its end.
class PromotionOverlayTitle final : public QLabel {
public:
    // A title of any length costs what two lines of a name do to lay out.
    PromotionOverlayTitle(const QString& text, QWidget* parent)
        : QLabel(parent), full_(boundedText(text, nameBound, QStringLiteral("…"))) {
        setObjectName(QStringLiteral("promotion.title"));
        setTextFormat(Qt::PlainText);
        qivForeground(*this, QivColors::Text::primary);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(full_);
        relayout();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout() {
        const QFontMetrics metrics(font());
        const int available = std::max(1, width());
        // Its own height change resizes it again at the same width.
        if (available == laidWidth_ && font() == laidFont_) return;
        laidWidth_ = available;
        laidFont_ = font();
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(available);
            if (lines.size() == 1) {
                // The second line takes the rest, cut at its end when it does not fit.
                lines << metrics.elidedText(full_.mid(line.textStart()), Qt::ElideRight, available);
                break;
            }
            lines << full_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        const QString text = lines.join(QLatin1Char('\n'));
        if (text != QLabel::text()) setText(text);
        // As tall as the lines are drawn: a fallback font for Chinese may stand taller than the font's own lines.
        const int height =
            metrics.boundingRect(QRect(0, 0, available, QWIDGETSIZE_MAX), int(alignment()), text).height();
        if (height != maximumHeight() || height != minimumHeight()) setFixedHeight(height);
    }

    QString full_;
    int laidWidth_ = -1;
    QFont laidFont_;
};

// The close control (outlined) and the link button (filled with the brand colour).
class PromotionOverlayButton final : public QAbstractButton {
public:
    PromotionOverlayButton(QString text, bool filled, QWidget* parent) : QAbstractButton(parent), filled_(filled) {
        setText(std::move(text));
        qivTextStyle(*this, filled ? QivTypography::bodyMedium : QivTypography::caption);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int padding = filled_ ? 20 : 12;
        return {metrics.horizontalAdvance(text()) + 2 * padding, filled_ ? 36 : 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = frame.height() / 2;
        if (filled_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QivColors::Brand::primary.color());
        } else {
            painter.setPen(QPen(hasFocus() ? QivColors::Border::focus.color() : QivColors::Border::strong.color(), 1));
            painter.setBrush(QivColors::Background::card.color());
        }
        painter.drawRoundedRect(frame, radius, radius);
        qivForeground(painter, filled_ ? QivColors::Text::onPrimary : QivColors::Text::primary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool filled_;
};

}  // namespace

PromotionOverlayView::PromotionOverlayView(Content content, const Clock& clock, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), clock_(clock) {
    setObjectName(QStringLiteral("promotion.overlay"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card_ = new PromotionOverlayCard(content_.splash ? 0 : popupRadius, this);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(itemSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* tag = new QLabel(SettingsStrings::promotionTag(), card_);
    tag->setObjectName(QStringLiteral("promotion.tag"));
    qivTextStyle(*tag, QivTypography::caption);
    qivForeground(*tag, QivColors::Text::secondary);
    header->addWidget(tag, 0, Qt::AlignVCenter);
    header->addStretch(1);
    close_ = new PromotionOverlayButton(QString(), false, card_);
    close_->setObjectName(QStringLiteral("promotion.close"));
    close_->setAccessibleName(content_.splash ? SettingsStrings::promotionSkipAd()
                                              : SettingsStrings::promotionCloseAd());
    connect(close_, &QAbstractButton::clicked, this, &PromotionOverlayView::dismiss);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    if (content_.title && !content_.title->isEmpty()) {
        title_ = new PromotionOverlayTitle(*content_.title, card_);
        column->addWidget(title_);
    }

    picture_ = new PromotionOverlayPicture(content_.image, card_);
    // An absent title names the picture; an empty one leaves it unnamed.
    picture_->setAccessibleName(content_.title ? *content_.title : SettingsStrings::promotionPicture());
    column->addWidget(picture_, 1);

    if (content_.hasLink) {
        link_ = new PromotionOverlayButton(SettingsStrings::promotionDetails(), true, card_);
        link_->setObjectName(QStringLiteral("promotion.link"));
        connect(link_, &QAbstractButton::clicked, this, [this] {
            if (content_.open) content_.open();
        });
        column->addWidget(link_, 0, Qt::AlignHCenter);
    }

    // Escape anywhere in the window: the content below is disabled while the layer shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &PromotionOverlayView::dismiss);

    tick();
    if (content_.splash) {
        // Only the close control follows the seconds; it stops with the view.
        spawn(
            [this, &sleeper](CancelToken token) -> QCoro::Task<void> {
                while (co_await sleeper.sleepQuietly(std::chrono::seconds(1), token) == SleepOutcome::Elapsed) {
                    tick();
                }
            },
            this);
    }
    watchParent();
}

QSize PromotionOverlayView::cardSize(QSize space, bool splash) {
    if (splash) return space;
    return {std::min(std::max(space.width() - 2 * popupInset, 0), popupMaxWidth),
            std::min(std::max(space.height() - 2 * popupInset, 0), popupMaxHeight)};
}

qint64 PromotionOverlayView::secondsLeft(Date now, Date deadline) {
    if (deadline <= now) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    return (left + 999) / 1000;
}

QString PromotionOverlayView::closeText(bool splash, qint64 secondsLeft) {
    return splash ? SettingsStrings::promotionSkipIn(secondsLeft) : SettingsStrings::promotionClose();
}

QRect PromotionOverlayView::cardRect() const {
    const QSize card = cardSize(size(), content_.splash);
    return QRect(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
}

QSize PromotionOverlayView::sizeHint() const {
    if (parentWidget()) return parentWidget()->size();
    return {popupMaxWidth + 2 * popupInset, popupMaxHeight + 2 * popupInset};
}

void PromotionOverlayView::tick() {
    const QString text = closeText(content_.splash, secondsLeft(clock_.now(), content_.deadline));
    if (close_->text() == text) return;
    close_->setText(text);
    close_->updateGeometry();
}

void PromotionOverlayView::place() {
    card_->setGeometry(cardRect());
}

void PromotionOverlayView::dismiss() {
    if (content_.dismiss) content_.dismiss();
}

void PromotionOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (content_.splash) {
        painter.fillRect(rect(), QivColors::Background::card.color());
        return;
    }
    QColor dim(Qt::black);
    dim.setAlphaF(backdropOpacity);
    painter.fillRect(rect(), dim);
}

void PromotionOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PromotionOverlayView::mousePressEvent(QMouseEvent* event) {
    pressedOnBackdrop_ =
        !content_.splash && event->button() == Qt::LeftButton && !cardRect().contains(event->position().toPoint());
    event->accept();
}

void PromotionOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    const bool dismisses = std::exchange(pressedOnBackdrop_, false) && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint()) &&
                           !cardRect().contains(event->position().toPoint());
    event->accept();
    if (dismisses) dismiss();
}

void PromotionOverlayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
    // The keyboard starts on the close control, so Return and Space work too.
    close_->setFocus(Qt::OtherFocusReason);
}

void PromotionOverlayView::watchParent() {
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_) {
        watchedParent_->installEventFilter(this);
        updateGeometry();
    }
}

bool PromotionOverlayView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchParent();
    return QWidget::event(event);
}

bool PromotionOverlayView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_ && event->type() == QEvent::Resize) updateGeometry();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
