#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivTextLayout.h"
#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivSpacing.h"
#include "DesignKit/Tokens/QivTokenIndex.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/KeyCap.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// One sheet of the whole kit, for a person to look at and for the pixels
// below: every colour, every gradient, every text style with Chinese text,
// the shadows on cards, the symbols, the logo at three sizes and key caps.
class DesignKitSheet : public QWidget {
public:
    static constexpr int swatch = 22;
    static constexpr QRect gradientArea{24, 340, 120, 56};  // the first gradient's tile

    DesignKitSheet() {
        setFixedSize(1040, 1370);
        int x = 24;
        for (const qreal size : {128.0, 64.0, 32.0}) {
            auto* logo = new QivBrandLogo(size, this);
            logo->move(x, 24);
            x += int(size) + 24;
        }
        x = 24;
        for (const QString& text : {QStringLiteral("Ctrl K"), QString(), QStringLiteral("Ctrl Shift F"),
                                    QStringLiteral("Alt ↵")}) {
            auto* cap = new KeyCap(text, this);
            cap->move(x, 170);
            x += cap->sizeHint().width() + int(QivSpacing::InlineGap::buttonIconText);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QivColors::Background::page.color());

        // Colours, in the order of their dotted names.
        int i = 0;
        for (const auto& [name, colour] : QivTokenIndex::colors()) {
            const QRect cell(24 + (i % 34) * (swatch + 6), 210 + (i / 34) * (swatch + 6), swatch, swatch);
            painter.fillPath(QivUnevenRoundedRectangle{{6, 6, 6, 6}}.path(cell), colour.color());
            ++i;
        }

        // Gradients.
        i = 0;
        for (const auto& [name, gradient] : QivTokenIndex::gradients()) {
            const QRect tile = gradientArea.translated((i % 6) * 136, (i / 6) * 72);
            painter.fillPath(QivUnevenRoundedRectangle{QivRadius::bubbleBot}.path(tile), gradient.linearGradient());
            ++i;
        }

        // Text styles.
        int y = 500;
        for (const auto& [name, style] : QivTokenIndex::textStyles()) {
            qivForeground(painter, QivColors::Text::primary);
            const QivTextLayout sample(QStringLiteral("Qiv浏览器 已连接 · 节点\n%1").arg(name), style, 600);
            sample.draw(painter, {24, qreal(y)});
            y += int(sample.size().height()) + 10;
        }

        // Shadows under cards.
        const std::pair<const char*, const QivShadowStyle*> shadows[] = {
            {"card", &QivShadows::card()},   {"blue", &QivShadows::blue()},
            {"float", &QivShadows::float_()}, {"gold", &QivShadows::gold()},
            {"tabbar", &QivShadows::tabbar()}, {"glow_ring", &QivShadows::glowRing()},
        };
        i = 0;
        for (const auto& [name, style] : shadows) {
            const QRectF card(640 + (i % 2) * 200, 480 + (i / 2) * 150, 160, 96);
            const QPainterPath shape = QivUnevenRoundedRectangle{{20, 20, 20, 20}}.path(card);
            QivShadowPainter::paint(painter, shape, *style);
            painter.fillPath(shape, QivColors::Background::card.color());
            qivTextStyle(painter, QivTypography::cardTitle);
            qivForeground(painter, QivColors::Text::secondary);
            painter.drawText(card, Qt::AlignCenter, QString::fromLatin1(name));
            ++i;
        }

        // Symbols, tinted.
        i = 0;
        for (const QString& name : QivSymbol::names()) {
            const QPoint at(640 + (i % 9) * 40, 940 + (i / 9) * 40);
            const QivColorToken tint = i % 2 ? QivColors::Icon::primary : QivColors::Icon::brand;
            painter.drawPixmap(at, QivSymbol::pixmap(name, tint, {24, 24}, devicePixelRatioF()));
            ++i;
        }
    }
};

TEST(DesignKitSheetTest, ShowsTheKitInARealWindow) {
    DesignKitSheet sheet;
    const QImage grab = showAndGrab(sheet, QStringLiteral("DesignKitSheet"));
    ASSERT_FALSE(grab.isNull()) << "the window was never exposed";
    const qreal ratio = grab.devicePixelRatio();
    EXPECT_EQ(grab.size(), sheet.size() * ratio);

    // What the X server shows is what the widget drew.
    QScreen* screen = sheet.screen();
    ASSERT_NE(screen, nullptr);
    const QImage onScreen = screen->grabWindow(sheet.winId()).toImage();
    const PixelDifference difference = comparePixels(onScreen.convertToFormat(QImage::Format_RGB32),
                                                     grab.convertToFormat(QImage::Format_RGB32), 2);
    EXPECT_TRUE(difference.sameSize && difference.differingPixels == 0) << difference;

    // The first gradient tile's middle has the gradient's colour there, and
    // the big logo its plate.
    const QivGradientToken& first = QivTokenIndex::gradients().begin()->second;
    const QPoint middle = DesignKitSheet::gradientArea.center();
    EXPECT_TRUE(colorsClose(grab.pixelColor(middle * ratio), first.colorAt(0.5, 0.5).color(), 4))
        << grab.pixelColor(middle * ratio).name().toStdString();
    EXPECT_TRUE(colorsClose(grab.pixelColor(QPoint(24 + 64, 24 + 8) * ratio), QivColors::Brand::primary.color(), 3));
}

}  // namespace
}  // namespace qiv
