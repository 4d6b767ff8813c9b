#include "BrowserFeature/Views/Sheets/DownloadBadge.h"

#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

DownloadBadge::DownloadBadge(const QString& name, BrowserDownloadKind kind, int size, QWidget* parent)
    : QWidget(parent),
      label_(QString::fromStdString(BrowserDownloadRules::badge(name.toStdString()))),
      token_(token(kind)),
      size_(size) {
    setFixedSize(size, size);
    setAccessibleName(QString());
}

QivColorToken DownloadBadge::token(BrowserDownloadKind kind) {
    namespace Badge = QivColors::Components::FileTypeBadge;
    switch (kind) {
        case BrowserDownloadKind::Video: return Badge::mp4;
        case BrowserDownloadKind::Document: return Badge::pdf;
        case BrowserDownloadKind::Image: return Badge::jpg;
        case BrowserDownloadKind::Package: return Badge::apk;
        case BrowserDownloadKind::Archive: return Badge::zip;
        case BrowserDownloadKind::Other: return QivColors::Text::tertiary;
    }
    return QivColors::Text::tertiary;
}

void DownloadBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLabel(painter, QRectF(rect()), label_, token_);
}

void DownloadBadge::paint(QPainter& painter, const QRectF& frame, const QString& name, BrowserDownloadKind kind) {
    paintLabel(painter, frame, QString::fromStdString(BrowserDownloadRules::badge(name.toStdString())), token(kind));
}

void DownloadBadge::paintLabel(QPainter& painter, const QRectF& frame, const QString& label, QivColorToken colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = colour.color();
    tint.setAlphaF(tint.alphaF() * 0.12);
    QPainterPath path;
    path.addRoundedRect(frame, 10, 10);
    painter.fillPath(path, tint);

    qivTextStyle(painter, QivTypography::microMedium);
    // Shrinks to 70 % before the label would be cut.
    QFont font = painter.font();
    const double room = frame.width() - 4;
    const double wide = QFontMetricsF(font).horizontalAdvance(label);
    if (wide > room) font.setPixelSize(std::max(1, int(font.pixelSize() * std::max(0.7, room / wide))));
    painter.setFont(font);
    qivForeground(painter, colour);
    const QString shown = QFontMetricsF(font).elidedText(label, Qt::ElideRight, room);
    painter.drawText(frame, Qt::AlignCenter, shown);
    painter.restore();
}

}  // namespace qiv
