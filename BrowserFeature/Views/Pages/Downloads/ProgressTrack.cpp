#include "BrowserFeature/Views/Pages/Downloads/ProgressTrack.h"

#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

double ProgressTrack::barFactor(double fraction, bool indeterminate) {
    if (indeterminate) return 0.15;
    if (std::isnan(fraction) || fraction >= 1) return 1;
    return std::max(fraction, 0.02);
}

void ProgressTrack::paint(QPainter& painter, const QRectF& groove, double fraction, bool paused, bool indeterminate,
                          const BrowserPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = groove.height() / 2;
    painter.setBrush(palette.tabStripBackground.color());
    painter.drawRoundedRect(groove, radius, radius);
    const QRectF bar(groove.left(), groove.top(), groove.width() * barFactor(fraction, indeterminate), groove.height());
    if (paused) {
        painter.setBrush(QivColors::Status::warning.color());
    } else {
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, QivColors::Brand::gradientStart.color());
        gradient.setColorAt(1, QivColors::Brand::gradientEnd.color());
        painter.setBrush(gradient);
    }
    painter.drawRoundedRect(bar, std::min(radius, bar.width() / 2), radius);
    painter.restore();
}

}  // namespace qiv
