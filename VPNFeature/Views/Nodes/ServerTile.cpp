#include "VPNFeature/Views/Nodes/ServerTile.h"

#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The name the backend gave the server, as the tile shows it: on one line and
// no longer than a name, so neither its paint nor its label can cost more.
QString serverTileName(const Node& node) {
    return boundedText(node.name, &displayText::singleLine, nameBound, QStringLiteral("…"));
}

constexpr QivColorToken serverTileClear{0x00000000};

QPainterPath serverTileRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

double serverTileMarkWidth(ServerTile::Mark mark) {
    return mark == ServerTile::Mark::Dot ? ServerTile::dotSize : ServerTile::markSize;
}

}  // namespace

ServerTile::ServerTile(Fields fields, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      fields_(std::move(fields)),
      action_(std::move(action)),
      spinner_(new SmallSpinner(this)) {
    setObjectName(QStringLiteral("vpn.serverList.server"));
    makeOneAccessibleElement(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    applyFields();
}

void ServerTile::setFields(Fields fields) {
    if (fields == fields_) return;
    const bool taller = naturalHeight(fields.node) != naturalHeight(fields_.node);
    fields_ = std::move(fields);
    applyFields();
    if (taller) updateGeometry();
}

void ServerTile::applyFields() {
    setText(serverTileName(fields_.node));
    setAccessibleName(spokenLabel(fields_));
    setEnabled(!fields_.disabled && isSelectable(fields_.node));
    spinner_->setVisible(fields_.isPinning);
    placeSpinner();
    update();
}

bool ServerTile::isSelectable(const Node& node) {
    return ServerListPresentation::isSelectable(node);
}

QivColorToken ServerTile::loadColour(const Node& node) {
    if (!node.available) return QivColors::Text::tertiary;
    if (!node.loadLevel) return QivColors::Text::success;
    switch (*node.loadLevel) {
        case LoadLevel::Normal: return QivColors::Text::success;
        case LoadLevel::Busy: return QivColors::Text::warning;
        case LoadLevel::Full: return QivColors::Text::danger;
        case LoadLevel::Maintenance:
        case LoadLevel::Unknown: break;
    }
    return QivColors::Text::tertiary;
}

ServerTile::Mark ServerTile::mark(const Fields& fields) {
    if (fields.isPinning) return Mark::Spinner;
    if (fields.isPinned) return Mark::Pinned;
    return Mark::Dot;
}

std::optional<QString> ServerTile::cityLine(const Node& node) {
    const QString city = NodeListPresentation::displayCity(node);
    if (city.isEmpty() || QString::fromStdString(node.name).contains(city)) return std::nullopt;
    // Bound as the city's chip bounds it: a line break would leave only its first line in the tile's one line.
    const QByteArray head = QStringView(city).left(4 * (nameBound.units + 1) + 1).toUtf8();
    QString line = boundedText(std::string_view(head.constData(), std::size_t(head.size())), &displayText::singleLine,
                               nameBound, QStringLiteral("…"));
    if (line.isEmpty()) return std::nullopt;
    return line;
}

QString ServerTile::spokenLabel(const Fields& fields) {
    QString label =
        serverTileName(fields.node) + QStringLiteral("，") + ServerListPresentation::cardSubtitle(fields.node);
    if (fields.isPinned) label += QString::fromUtf8(VPNStrings::nodePinnedSuffix);
    if (!isSelectable(fields.node)) label += QString::fromUtf8(VPNStrings::nodeUnselectableSuffix);
    return label;
}

QivColorToken ServerTile::nameColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Text::brand : QivColors::Text::primary;
}

QivColorToken ServerTile::fillColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Background::brandTint : QivColors::Background::page;
}

QivColorToken ServerTile::outlineColour(const Fields& fields) {
    return fields.isPinned ? QivColors::Brand::focus : serverTileClear;
}

double ServerTile::opacity(const Node& node) {
    return isSelectable(node) ? 1.0 : unselectableOpacity;
}

int ServerTile::naturalHeight(const Node& node) {
    const double row = std::max(QivTypography::labelMedium.lineHeight, markSize);
    double content = row + spacing + QivTypography::micro.lineHeight;
    if (cityLine(node)) content += spacing + QivTypography::micro.lineHeight;
    return int(std::ceil(std::max(minimumHeight, content + 2 * padding)));
}

ServerTile::Parts ServerTile::parts(const Fields& fields, QSizeF size) {
    const Mark shown = mark(fields);
    const double left = padding;
    const double width = std::max(0.0, size.width() - 2 * padding);
    const double top = padding;
    const double rowHeight = std::max(QivTypography::labelMedium.lineHeight, markSize);

    Parts result;
    const double markWidth = std::min(serverTileMarkWidth(shown), width);
    const double markHeight = shown == Mark::Dot ? dotSize : markSize;
    result.mark = QRectF(left + width - markWidth, top + (rowHeight - markHeight) / 2, markWidth, markHeight);
    const double nameHeight = QivTypography::labelMedium.lineHeight;
    result.name =
        QRectF(left, top + (rowHeight - nameHeight) / 2, std::max(0.0, width - markWidth - minimumGap), nameHeight);
    result.subtitle = QRectF(left, top + rowHeight + spacing, width, QivTypography::micro.lineHeight);
    if (cityLine(fields.node))
        result.city = QRectF(left, result.subtitle.bottom() + spacing, width, QivTypography::micro.lineHeight);
    return result;
}

bool ServerTile::isSpinning() const {
    return spinner_->isSpinning();
}

QSize ServerTile::sizeHint() const {
    const double name = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
    const double line = QFontMetricsF(QivTypography::micro.font())
                            .horizontalAdvance(ServerListPresentation::cardSubtitle(fields_.node));
    const double row = name + minimumGap + serverTileMarkWidth(mark());
    return {int(std::ceil(2 * padding + std::max(row, line))), naturalHeight(fields_.node)};
}

QSize ServerTile::minimumSizeHint() const {
    return {int(std::ceil(2 * padding + minimumGap + markSize)), naturalHeight(fields_.node)};
}

void ServerTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void ServerTile::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ServerTile::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ServerTile::placeSpinner() {
    const QRectF at = parts().mark;
    spinner_->move((at.center() - QPointF(SmallSpinner::size, SmallSpinner::size) / 2).toPoint());
}

void ServerTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(fields_.node) * (isDown() ? 0.85 : 1.0));
    const Parts parts = this->parts();
    const QRectF bounds(rect());
    painter.fillPath(serverTileRounded(bounds, radius), fillColour(fields_).color());
    const QivColorToken outline = outlineColour(fields_);
    if (outline.alpha() > 0)
        paintNodePageInnerBorder(painter, bounds, radius, outline, outlineWidth);
    else if (hasFocus())
        paintNodePageFocusRing(painter, bounds, radius);
    else if (hovering_ && isEnabled())
        paintNodePageInnerBorder(painter, bounds, radius, QivColors::Border::strong, 1);

    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, nameColour(fields_));
    painter.drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(std::floor(parts.name.width()))));

    switch (mark()) {
        case Mark::Spinner: break;  // the spinner draws itself
        case Mark::Pinned:
            painter.drawPixmap(parts.mark.topLeft(),
                               QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                                 QSize(int(markSize), int(markSize)), devicePixelRatioF()));
            break;
        case Mark::Dot: {
            QPainterPath dot;
            dot.addEllipse(parts.mark);
            painter.fillPath(dot, loadColour(fields_.node).color());
            break;
        }
    }

    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(ServerListPresentation::cardSubtitle(fields_.node), Qt::ElideRight,
                                        int(std::floor(parts.subtitle.width()))));
    if (parts.city)
        painter.drawText(
            *parts.city, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(*cityLine(fields_.node), Qt::ElideRight, int(std::floor(parts.city->width()))));
}

}  // namespace qiv
