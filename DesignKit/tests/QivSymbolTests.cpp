#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(QivSymbolTest, EveryNameDrawsInTheTokensColourOnly) {
    ASSERT_GE(QivSymbol::names().size(), 40U);
    const QColor tint = QivColors::Icon::brand.color();
    for (const QString& name : QivSymbol::names()) {
        const QImage image = QivSymbol::pixmap(name, QivColors::Icon::brand, {24, 24}, 2).toImage();
        ASSERT_EQ(image.size(), QSize(48, 48)) << name.toStdString();
        int drawn = 0;
        bool otherColour = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = qUnpremultiply(image.pixel(x, y));
                if (qAlpha(pixel) < 128) continue;
                ++drawn;
                otherColour |= std::abs(qRed(pixel) - tint.red()) > 2 || std::abs(qGreen(pixel) - tint.green()) > 2 ||
                               std::abs(qBlue(pixel) - tint.blue()) > 2;
            }
        }
        EXPECT_GT(drawn, 20) << name.toStdString() << " draws nothing";
        EXPECT_FALSE(otherColour) << name.toStdString();
    }
}

TEST(QivSymbolTest, KnowsTheScreensNamesAndNothingElse) {
    for (const char* name : {"magnifyingglass", "power", "checkmark", "chevron.down", "xmark", "gearshape.fill"}) {
        EXPECT_FALSE(QivSymbol::resourcePath(QString::fromLatin1(name)).isEmpty()) << name;
    }
    for (const char* name : {"", "Power", "power ", "edit-find-symbolic", "magnifyingglass.fill"}) {
        EXPECT_TRUE(QivSymbol::pixmap(QString::fromLatin1(name), {0x000000FF}, {16, 16}).isNull()) << name;
        EXPECT_TRUE(QivSymbol::icon(QString::fromLatin1(name), {0x000000FF}).isNull()) << name;
    }
    EXPECT_FALSE(QivSymbol::icon(QStringLiteral("power"), {0x000000FF}).pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace qiv
