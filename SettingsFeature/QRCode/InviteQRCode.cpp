#include "SettingsFeature/QRCode/InviteQRCode.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "SettingsFeature/QRCode/QRCodeImage.h"

#include <QtCore/QBuffer>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

void InviteQRCode::paint(QPainter& painter, QPointF topLeft, qreal size, const QString& content) {
    painter.save();
    const QRectF card(topLeft, QSizeF(size, size));
    // Drawn at 8 pixels a module and scaled without smoothing: sharp at any size.
    if (const std::optional<QImage> code = QRCodeImage::make(content, 8)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(card, *code);
    }
    const qreal logo = size * logoRatio;
    const qreal plate = plateSide(size);
    const QRectF plateRect(card.center() - QPointF(plate / 2, plate / 2), QSizeF(plate, plate));
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath platePath;
    const qreal radius = size * plateRadiusRatio;
    platePath.addRoundedRect(plateRect, radius, radius);
    painter.fillPath(platePath, QivColors::Background::card.color());
    QivBrandLogo::paint(painter, plateRect.topLeft() + QPointF(platePadding, platePadding), logo);
    painter.restore();
}

std::optional<QByteArray> InviteQRCode::pngData(const QString& content) {
    QImage image(exportSide, exportSide, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(QivColors::Background::card.color());
    {
        QPainter painter(&image);
        paint(painter, QPointF(exportMargin, exportMargin), exportCardSize, content);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}  // namespace qiv
