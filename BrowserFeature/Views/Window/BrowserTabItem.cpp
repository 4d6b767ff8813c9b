#include "BrowserFeature/Views/Window/BrowserTabItem.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "CoreKit/Unicode.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivPlainText.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace qiv {
namespace {

constexpr double closeGlyph = 9;
constexpr double incognitoGlyph = 11;
constexpr double letterSize = 9;
constexpr double browserTabItemTileRadius = 4;
constexpr double minimumTitleGap = 6;
constexpr std::size_t tooltipHead = 40;
constexpr std::size_t tooltipTail = 20;

// The tab's close button: the "xmark" glyph centred in a square that takes
// the whole square's clicks. Only the primary button presses it, so a middle
// click falls through to the tab.
class TabCloseButton : public QAbstractButton {
public:
    TabCloseButton(const BrowserPalette& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setToolTip(BrowserStrings::tabCloseHelp());
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        resize(int(BrowserMetrics::tabCloseSize), int(BrowserMetrics::tabCloseSize));
    }
    QSize sizeHint() const override {
        return {int(BrowserMetrics::tabCloseSize), int(BrowserMetrics::tabCloseSize)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap glyph = QivSymbol::pixmap(QStringLiteral("xmark"), palette_.iconTertiary,
                                                QSize(int(closeGlyph), int(closeGlyph)), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - closeGlyph) / 2, (height() - closeGlyph) / 2), glyph);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return event->ignore();
        QAbstractButton::mousePressEvent(event);
    }

private:
    const BrowserPalette& palette_;
};

}  // namespace

BrowserTabItem::BrowserTabItem(Look look, Host host, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), host_(std::move(host)), palette_(palette),
      close_(new TabCloseButton(palette, this)), spinner_(new QTimer(this)) {
    setAttribute(Qt::WA_Hover);
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update(QRect(int(BrowserMetrics::tabFaviconLeading), 0, int(BrowserMetrics::faviconSize), height()));
    });
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (host_.close) host_.close(tabID());
    });
    setLook(look_);
}

void BrowserTabItem::setLook(Look look) {
    look_ = std::move(look);
    setToolTip(qivPlainToolTip(tooltip(look_.tab.url, look_.title)));
    setAccessibleName(look_.title);
    close_->setAccessibleName(BrowserStrings::tabClosePrefix() + look_.title);
    if (look_.isLoading && !spinner_->isActive()) spinner_->start();
    if (!look_.isLoading) spinner_->stop();
    update();
}

QString BrowserTabItem::tooltip(const std::optional<QUrl>& url, const QString& title) {
    if (!url) return title;
    return QString::fromStdString(BrowserAddressDisplay::middleTruncated(BrowserAddressDisplay::compactURL(*url),
                                                                         tooltipHead, tooltipTail));
}

QString BrowserTabItem::letter(const QUrl& url) {
    const auto host = BrowserAddressDisplay::host(url);
    if (host.empty()) return QStringLiteral("·");
    return QString::fromStdString(unicode::uppercased(unicode::graphemePrefix(host, 1)));
}

void BrowserTabItem::resizeEvent(QResizeEvent*) { placeClose(); }

void BrowserTabItem::placeClose() {
    close_->move(int(width() - BrowserMetrics::tabCloseTrailing - BrowserMetrics::tabCloseSize),
                 int((height() - BrowserMetrics::tabCloseSize) / 2));
}

void BrowserTabItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (look_.isActive || look_.isHovered) {
        const QivUnevenRoundedRectangle shape{
            {BrowserMetrics::tabCornerRadius, BrowserMetrics::tabCornerRadius, 0, 0}};
        painter.fillPath(shape.path(bounds),
                         (look_.isActive ? palette_.activeTabBackground : palette_.hoverBackground).color());
    }
    const double icon = BrowserMetrics::faviconSize;
    paintIcon(painter, QRectF(BrowserMetrics::tabFaviconLeading, (height() - icon) / 2, icon, icon));

    const QivTextStyle& style = look_.isActive ? QivTypography::labelMedium : QivTypography::caption;
    qivTextStyle(painter, style);
    qivForeground(painter, look_.isActive ? palette_.textPrimary : palette_.textSecondary);
    const double left = BrowserMetrics::tabTitleLeading;
    const double right = close_->x() - minimumTitleGap;
    const double room = std::max(0.0, right - left);
    const QString shown = QFontMetricsF(style.font()).elidedText(look_.title, Qt::ElideRight, room);
    painter.drawText(QRectF(left, 0, room, height()), int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

void BrowserTabItem::paintIcon(QPainter& painter, const QRectF& box) const {
    if (look_.isLoading) {
        // The small indeterminate spinner, at 0.6 of its control size.
        const double side = box.width() * 0.6;
        const QRectF ring(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        QPen pen(palette_.icon.color(), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(ring, -spinnerAngle_ * 16, 270 * 16);
        return;
    }
    if (!look_.tab.url && look_.incognitoGlyph) {
        const QPixmap glyph = QivSymbol::pixmap(QStringLiteral("eyeglasses"), palette_.icon,
                                                QSize(int(incognitoGlyph), int(incognitoGlyph)), devicePixelRatioF());
        painter.drawPixmap(box.center() - QPointF(incognitoGlyph / 2, incognitoGlyph / 2), glyph);
        return;
    }
    if (!look_.tab.url) {
        QivBrandLogo::paint(painter, box.topLeft(), box.width());
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_.faviconTileBackground.color());
    painter.drawRoundedRect(box, browserTabItemTileRadius, browserTabItemTileRadius);
    QFont font = QivTypography::caption.font();
    font.setPixelSize(int(letterSize));
    font.setWeight(toQFontWeight(QivFontWeight::Semibold));
    painter.setFont(font);
    qivForeground(painter, palette_.accent);
    painter.drawText(box, int(Qt::AlignCenter), letter(*look_.tab.url));
}

void BrowserTabItem::mousePressEvent(QMouseEvent* event) {
    switch (event->button()) {
        case Qt::LeftButton:
            pressedAt_ = event->globalPosition().toPoint();
            dragging_ = false;
            return event->accept();
        // Taken on the way down so that the release comes here.
        case Qt::MiddleButton: return event->accept();
        default: return event->ignore();
    }
}

void BrowserTabItem::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return event->ignore();
    const QPoint at = event->globalPosition().toPoint();
    if (!dragging_ && (at - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        if (host_.dragStarted) host_.dragStarted(tabID());
    }
    if (dragging_ && host_.dragMoved) host_.dragMoved(at);
}

void BrowserTabItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        if (host_.close) host_.close(tabID());
        return event->accept();
    }
    if (event->button() != Qt::LeftButton || !pressedAt_) return event->ignore();
    pressedAt_.reset();
    const bool dragged = dragging_;
    dragging_ = false;
    if (dragged) {
        if (host_.dragEnded) host_.dragEnded();
    } else if (rect().contains(event->position().toPoint()) && host_.select) {
        host_.select(tabID());
    }
    event->accept();
}

void BrowserTabItem::contextMenuEvent(QContextMenuEvent* event) {
    if (host_.contextMenu) host_.contextMenu(tabID(), event->globalPos());
    event->accept();
}

void BrowserTabItem::enterEvent(QEnterEvent*) {
    if (host_.hover) host_.hover(tabID(), true);
}

void BrowserTabItem::leaveEvent(QEvent*) {
    if (host_.hover) host_.hover(tabID(), false);
}

}  // namespace qiv
