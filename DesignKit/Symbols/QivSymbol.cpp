#include "DesignKit/Symbols/QivSymbol.h"

#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <map>

namespace qiv {

namespace {

const std::map<QString, QString, std::less<>>& files() {
    static const std::map<QString, QString, std::less<>> table{
#define QIV_SYMBOL(name, file) {QStringLiteral(name), QStringLiteral(file)},
#include "DesignKit/Symbols/QivSymbols.inc"
#undef QIV_SYMBOL
    };
    return table;
}

// Renders on demand at whatever size the icon is asked for.
class TintedSymbolEngine : public QIconEngine {
public:
    TintedSymbolEngine(QString name, QivColorToken tint) : name_(std::move(name)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->drawPixmap(rect, QivSymbol::pixmap(name_, tint_, rect.size(), painter->device()->devicePixelRatioF()));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QivSymbol::pixmap(name_, tint_, size);
    }
    QIconEngine* clone() const override { return new TintedSymbolEngine(name_, tint_); }

private:
    QString name_;
    QivColorToken tint_;
};

}  // namespace

const std::vector<QString>& QivSymbol::names() {
    static const std::vector<QString> list{
#define QIV_SYMBOL(name, file) QStringLiteral(name),
#include "DesignKit/Symbols/QivSymbols.inc"
#undef QIV_SYMBOL
    };
    return list;
}

QString QivSymbol::resourcePath(QStringView name) {
    const auto found = files().find(name);
    if (found == files().end()) return {};
    return QStringLiteral(":/qiv/symbols/") + found->second;
}

QPixmap QivSymbol::pixmap(QStringView name, QivColorToken tint, QSize size, qreal devicePixelRatio) {
    const QString path = resourcePath(name);
    if (path.isEmpty() || size.isEmpty()) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // The token decides colour and opacity: the drawing gives only its shape,
    // so a symbol the theme draws dimmed is made solid first.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(row[x]));
    }
    if (strongest == 0) return {};
    const QColor colour = tint.color();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]) * 255 / strongest * colour.alpha() / 255;
            row[x] = qRgba(colour.red(), colour.green(), colour.blue(), alpha);
        }
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

QIcon QivSymbol::icon(QStringView name, QivColorToken tint) {
    if (resourcePath(name).isEmpty()) return {};
    return QIcon(new TintedSymbolEngine(name.toString(), tint));
}

}  // namespace qiv
