#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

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

// Every symbol beside its name, for the eye; and the information symbol is an
// "i" in a ring: inked on the ring and on the letter, empty between them.
TEST(QivSymbolTest, TheSheetOfEverySymbolAndTheInformationRing) {
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    int index = 0;
    for (const QString& name : QivSymbol::names()) {
        auto* icon = new QLabel(&sheet);
        icon->setPixmap(QivSymbol::pixmap(name, QivColors::Icon::primary, {24, 24}));
        auto* label = new QLabel(name, &sheet);
        const int row = index / 4;
        const int column = (index % 4) * 2;
        grid->addWidget(icon, row, column);
        grid->addWidget(label, row, column + 1);
        ++index;
    }
    showAndGrab(sheet, QStringLiteral("qiv-symbol-sheet"));

    const QImage info = QivSymbol::pixmap(u"info.circle", QivColors::Icon::brand, {16, 16}, 4).toImage();
    ASSERT_EQ(info.size(), QSize(64, 64));
    const auto symbolInked = [&info](int x, int y) { return qAlpha(info.pixel(x, y)) > 128; };
    // In 16ths of the box, times 4: the ring runs 1 to 2.5 from each edge.
    EXPECT_TRUE(symbolInked(7, 32)) << "left of the ring";
    EXPECT_TRUE(symbolInked(56, 32)) << "right of the ring";
    EXPECT_TRUE(symbolInked(32, 7)) << "top of the ring";
    EXPECT_TRUE(symbolInked(32, 20)) << "the dot of the i";
    EXPECT_TRUE(symbolInked(32, 36)) << "the stem of the i";
    EXPECT_FALSE(symbolInked(32, 25)) << "between the dot and the stem";
    EXPECT_FALSE(symbolInked(20, 32)) << "between the ring and the stem";
    EXPECT_FALSE(symbolInked(44, 32)) << "between the stem and the ring";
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
