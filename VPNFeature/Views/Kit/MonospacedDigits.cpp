#include "VPNFeature/Views/Kit/MonospacedDigits.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>

namespace qiv {

namespace {

double monospacedDigitWidth(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

double monospacedDigitsWidth(const QFontMetricsF& metrics, const QString& text) {
    const double digit = monospacedDigitWidth(metrics);
    double width = 0;
    for (const QChar c : text) width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

}  // namespace

double MonospacedDigits::width(const QFont& font, const QString& text) {
    return monospacedDigitsWidth(QFontMetricsF(font), text);
}

void MonospacedDigits::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double digit = monospacedDigitWidth(metrics);
    const double width = monospacedDigitsWidth(metrics, text);
    double x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x += rect.width() - width;
    for (const QChar c : text) {
        const double cell = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        painter.drawText(QRectF(x, rect.top(), cell, rect.height()), Qt::AlignCenter, QString(c));
        x += cell;
    }
}

}  // namespace qiv
