#include "DesignKit/Painting/QivPathCommandShape.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Painting/QivTextLayout.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/KeyCap.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivBrandMark.h"
#include "TestSupport/Gui/PixelComparison.h"

#include <QtGui/QPainter>

#include <cmath>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QImage qivPaintingTransparentImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

struct PixelCase {
    const char* what;
    QPoint pixel;
    QColor colour;
};

TEST(QivBrandLogoTest, A64PointTileHasRadius11Point25AndOpenCounters) {
    EXPECT_EQ(QivBrandLogo::cornerRadius(64), 11.25);
    EXPECT_EQ(QivBrandLogo::cornerRadius(512), QivBrandMark::cornerRadius);
    QImage image = qivPaintingTransparentImage({64, 64});
    {
        QPainter painter(&image);
        QivBrandLogo::paint(painter, {0, 0}, 64);
    }
    const QColor plate = QivBrandMark::plate.color();
    const QColor white = Qt::white;
    const PixelCase cases[] = {
        {"corner outside the radius", {2, 2}, Qt::transparent},
        {"inside the radius", {4, 5}, plate},
        {"plate above the letter", {32, 8}, plate},
        {"ring of the initial", {28, 30}, white},
        {"counter stays open", {38, 30}, plate},
        {"middle speed bar", {15, 32}, white},
        {"between two bars", {15, 28}, plate},
        {"below the tail", {40, 62}, plate},
    };
    for (const PixelCase& c : cases) {
        const QColor actual = image.pixelColor(c.pixel);
        EXPECT_TRUE(colorsClose(actual, c.colour, 8)) << c.what << ": " << actual.name(QColor::HexArgb).toStdString();
    }
    QivBrandLogo logo(64);
    EXPECT_EQ(logo.size(), QSize(64, 64));
}

TEST(QivBrandMarkTest, TheLetterIsClosedStraightEdgedPolygonsWithinItsExtent) {
    const QPainterPath path = QivPathCommandShape{QivBrandMark::letter()}.path({0, 0, 512, 512});
    const QRectF bounds = path.boundingRect();
    EXPECT_GE(bounds.left(), 74);
    EXPECT_LE(bounds.right(), 439);
    EXPECT_GE(bounds.top(), 121);
    EXPECT_LE(bounds.bottom(), 391);
    for (const QivPathCommand& command : QivBrandMark::letter()) {
        EXPECT_TRUE(std::holds_alternative<QivPath::Move>(command) || std::holds_alternative<QivPath::Line>(command) ||
                    std::holds_alternative<QivPath::Horizontal>(command) ||
                    std::holds_alternative<QivPath::Close>(command));
    }
    EXPECT_TRUE(std::holds_alternative<QivPath::Close>(QivBrandMark::letter().back()));
}

TEST(KeyCapTest, IsEighteenHighAndPaddedSixOnEachSide) {
    KeyCap empty{QString()};
    EXPECT_EQ(empty.sizeHint(), QSize(12, 18));
    KeyCap shortcut(QStringLiteral("Ctrl K"));
    KeyCap longer(QStringLiteral("Ctrl Shift Alt K"));
    EXPECT_EQ(shortcut.sizeHint().height(), 18);
    EXPECT_EQ(longer.sizeHint().height(), 18);
    EXPECT_GT(longer.sizeHint().width(), shortcut.sizeHint().width());
    EXPECT_GT(shortcut.sizeHint().width(), 12);
    EXPECT_EQ(shortcut.accessibleName(), QStringLiteral("Ctrl K"));

    empty.resize(empty.sizeHint());
    const QImage image = empty.grab().toImage();
    EXPECT_TRUE(colorsClose(image.pixelColor(6, 9), QivColors::Background::muted.color(), 2));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corner";
}

// The top of the first ink in each band of rows that holds any.
std::vector<int> inkTops(const QImage& image) {
    std::vector<int> tops;
    bool inInk = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) > 128;
        if (ink && !inInk) tops.push_back(y);
        inInk = ink;
    }
    return tops;
}

int renderedLinePitch(const QivTextStyle& style) {
    const QivTextLayout layout(QStringLiteral("国\n国"), style, 200);
    QImage image = qivPaintingTransparentImage({200, 200});
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        layout.draw(painter, {0, 0});
    }
    const std::vector<int> tops = inkTops(image);
    return tops.size() == 2 ? tops[1] - tops[0] : -1;
}

struct LeadingCase {
    const char* what;
    QivTextStyle style;
    double leading;
};

TEST(QivTextLayoutTest, AddsTheLeadingBetweenRenderedLinesAndNeverANegativeOne) {
    const LeadingCase cases[] = {
        {"headline", QivTypography::headline, 3.2},
        {"body", QivTypography::body, 3.2},
        {"caption", QivTypography::caption, 2.6},
        {"display: line height below 1.2 size", QivTypography::display, 0},
        {"number large", QivTypography::numberLarge, 0},
    };
    for (const LeadingCase& c : cases) {
        EXPECT_NEAR(c.style.leading(), c.leading, 1e-9) << c.what;
        QivTextStyle tight = c.style;
        tight.lineHeight = 0;
        const int natural = renderedLinePitch(tight);
        ASSERT_GT(natural, 0) << c.what;
        EXPECT_NEAR(renderedLinePitch(c.style) - natural, c.leading, 1.0) << c.what;
        const QivTextLayout layout(QStringLiteral("一\n二\n三"), c.style, 300);
        ASSERT_EQ(layout.lineTops().size(), 3U);
        EXPECT_NEAR(layout.lineTops()[2] - layout.lineTops()[1], layout.lineTops()[1] - layout.lineTops()[0], 1e-6);
    }
}

TEST(QivTextStyleTest, FontsHavePixelSizesAndAbsoluteTracking) {
    const QFont font = QivTypography::display.font();
    EXPECT_EQ(font.pixelSize(), 40);
    EXPECT_EQ(font.pointSize(), -1);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(font.letterSpacing(), -1);
    EXPECT_EQ(QivTypography::cardTitle.font().weight(), QFont::Medium);
}

TEST(QivStylingTest, WidgetsTakeTheTokensColourAndFont) {
    QLabel label(QStringLiteral("已连接"));
    qivForeground(label, QivColors::Text::onPrimary77);
    qivTextStyle(label, QivTypography::pageTitle);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(label.palette().color(group, QPalette::WindowText), QColor(255, 255, 255, 0xC4));
    }
    EXPECT_EQ(label.font().pixelSize(), 19);
    EXPECT_EQ(label.font().family(), qivSystemFontFamily());
    EXPECT_EQ(label.font().weight(), QFont::DemiBold);
}

QivShadowStyle oneLayer(double y, double blur) {
    return QivShadowStyle{{{0, y, blur, 0, {0x000000FF}, false}}};
}

TEST(QivShadowPainterTest, BlursWithHalfTheBlurAsRadius) {
    // A Gaussian edge falls to 1 − Φ(1) ≈ 15.9 % one standard deviation out;
    // with the radius blur / 2 = 12 that is 12 pixels beyond the edge.
    QPainterPath shape;
    shape.addRect(0, 0, 200, 200);
    const auto rendered = QivShadowPainter::render(shape, oneLayer(0, 24), 1);
    ASSERT_FALSE(rendered.image.isNull());
    const auto alphaAt = [&](QPointF p) { return qAlpha(rendered.image.pixel((p - rendered.origin).toPoint())); };
    EXPECT_NEAR(alphaAt({100, 200 + 12}), 0.159 * 255, 10);
    EXPECT_NEAR(alphaAt({100, 200}), 0.5 * 255, 12);
    EXPECT_EQ(alphaAt({100, 100}), 0) << "the shape's own area is left to the content";
}

TEST(QivShadowPainterTest, DrawsOuterLayersAtTheirOffsetsAndNoInnerOnes) {
    QPainterPath shape;
    shape.addRect(0, 0, 100, 100);
    EXPECT_TRUE(QivShadowPainter::render(shape, QivShadows::innerPress(), 1).image.isNull());
    EXPECT_EQ(QivShadowPainter::margins(QivShadows::innerPress()), QMarginsF());

    const auto alphaAt = [](const QivShadowPainter::Rendered& r, QPointF p) {
        const QPoint pixel = (p - r.origin).toPoint();
        return r.image.valid(pixel) ? qAlpha(r.image.pixel(pixel)) : 0;
    };
    const auto tabbar = QivShadowPainter::render(shape, QivShadows::tabbar(), 1);
    EXPECT_GT(alphaAt(tabbar, {50, -4}), alphaAt(tabbar, {50, 104})) << "the tab bar casts upwards";
    const auto card = QivShadowPainter::render(shape, QivShadows::card(), 1);
    EXPECT_GT(alphaAt(card, {50, 104}), alphaAt(card, {50, -4})) << "the card casts downwards";

    // Spread plays no part: the same layer with another spread draws the same.
    QivShadowStyle spread = oneLayer(8, 24);
    spread.layers[0].spread = -4;
    EXPECT_EQ(comparePixels(QivShadowPainter::render(shape, spread, 1).image,
                            QivShadowPainter::render(shape, oneLayer(8, 24), 1).image, 0),
              PixelDifference{});

    // The second layer is cast by the shape and the first shadow together,
    // so it reaches further than it would alone.
    const QivShadowStyle two{{{0, 20, 8, 0, {0x000000FF}, false}, {0, 20, 8, 0, {0x00000080}, false}}};
    const auto nested = QivShadowPainter::render(shape, two, 1);
    EXPECT_GT(alphaAt(nested, {50, 135}), 0);
    EXPECT_EQ(alphaAt(QivShadowPainter::render(shape, oneLayer(20, 8), 1), {50, 135}), 0);
}

// A card of `size` at (40, 30).
QPainterPath qivShadowCard(QSizeF size, double radius) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(40, 30), size), radius, radius);
    return shape;
}

struct ShadowPieceCase {
    const char* what;
    QSizeF size;
    double radius;
    QivShadowStyle style;
    qreal ratio;
};

TEST(QivShadowPainterTest, NinePiecesLookLikeTheWholeShadow) {
    const ShadowPieceCase cases[] = {
        {"small card", {100, 100}, 16, QivShadows::card(), 1},
        {"wide bar", {420, 48}, 24, QivShadows::float_(), 1},
        {"square corners, sideways offsets", {300, 200}, 0, {{{5, 20, 8, 0, {0x000000FF}, false}}}, 1},
        {"blur wider than the card", {20, 20}, 4, QivShadows::glowRing(), 1},
        {"capsule", {200, 36}, 18, QivShadows::blue(), 2},
        {"card at twice the pixels", {260, 180}, 12, QivShadows::card(), 2},
        {"fractional size", {137.5, 90.25}, 10, QivShadows::tabbar(), 1.25},
    };
    for (const ShadowPieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QPainterPath shape = qivShadowCard(c.size, c.radius);
        const QSize window = (c.size + QSizeF(200, 200)).toSize();
        const auto blank = [&] {
            QImage image(window * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            return image;
        };
        QImage pieces = blank();
        {
            QPainter painter(&pieces);
            painter.setRenderHint(QPainter::Antialiasing);
            QivShadowPainter::paint(painter, shape, c.style);
        }
        // The whole shadow as one image, on the device pixel where it starts.
        QImage whole = blank();
        whole.setDevicePixelRatio(1);
        {
            const QivShadowPainter::Rendered rendered = QivShadowPainter::render(shape, c.style, c.ratio);
            QPainter painter(&whole);
            painter.drawImage((rendered.origin * c.ratio).toPoint(), rendered.image);
        }
        EXPECT_EQ(comparePixels(pieces, whole, 1), PixelDifference{});
    }
}

// The shadow painted (in pieces where it can) against the whole shadow rendered
// as one image, on white.
PixelDifference qivShadowAgainstWhole(const QPainterPath& shape, const QivShadowStyle& style, qreal ratio) {
    const QRectF bounds = shape.boundingRect();
    const QSize window(int(std::ceil(bounds.right())) + 200, int(std::ceil(bounds.bottom())) + 200);
    const auto blank = [&] {
        QImage image(window * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        return image;
    };
    QImage pieces = blank();
    {
        QPainter painter(&pieces);
        painter.setRenderHint(QPainter::Antialiasing);
        QivShadowPainter::paint(painter, shape, style);
    }
    QImage whole = blank();
    whole.setDevicePixelRatio(1);
    {
        const QivShadowPainter::Rendered rendered = QivShadowPainter::render(shape, style, ratio);
        QPainter painter(&whole);
        painter.drawImage((rendered.origin * ratio).toPoint(), rendered.image);
    }
    return comparePixels(pieces, whole, 1);
}

// An outline with a step, a notch or a hole has straight runs that meet at an
// edge across them; its shadow is drawn as the whole render draws it.
TEST(QivShadowPainterTest, AStepANotchOrAHoleIsDrawnAsTheWholeShadow) {
    QPainterPath step;  // an L: a tall left part and a low right part
    step.moveTo(40, 30);
    step.lineTo(200, 30);
    step.lineTo(200, 130);
    step.lineTo(460, 130);
    step.lineTo(460, 260);
    step.lineTo(40, 260);
    step.closeSubpath();
    QPainterPath notch;  // a card with a square bite out of its top edge
    notch.moveTo(40, 30);
    notch.lineTo(200, 30);
    notch.lineTo(200, 90);
    notch.lineTo(280, 90);
    notch.lineTo(280, 30);
    notch.lineTo(460, 30);
    notch.lineTo(460, 260);
    notch.lineTo(40, 260);
    notch.closeSubpath();
    QPainterPath hole;  // a card with a square hole
    hole.addRect(QRectF(40, 30, 420, 230));
    hole.addRect(QRectF(180, 100, 120, 80));
    hole.setFillRule(Qt::OddEvenFill);
    const struct {
        const char* what;
        QPainterPath shape;
        QivShadowStyle style;
        qreal ratio;
    } cases[] = {
        {"an L step", step, QivShadows::card(), 1},
        {"an L step, sideways offsets", step, {{{5, 20, 8, 0, {0x000000FF}, false}}}, 1},
        {"an L step at twice the pixels", step, QivShadows::float_(), 2},
        {"a notch", notch, QivShadows::card(), 1},
        {"a notch, sideways offsets", notch, {{{5, 20, 8, 0, {0x000000FF}, false}}}, 1.25},
        {"a hole", hole, {{{5, 20, 8, 0, {0x000000FF}, false}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qivShadowAgainstWhole(c.shape, c.style, c.ratio), PixelDifference{});
    }
    // A card still goes in pieces: its shadow costs the same at any width.
    QivShadowPainter::clearCache();
    QImage canvas(QSize(2000, 400), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    QivShadowPainter::paint(painter, qivShadowCard({300, 200}, 16), QivShadows::card());
    const QivShadowPainter::CacheUse narrow = QivShadowPainter::cacheUse();
    QivShadowPainter::paint(painter, qivShadowCard({1800, 200}, 16), QivShadows::card());
    EXPECT_EQ(QivShadowPainter::cacheUse(), narrow);
}

TEST(QivShadowPainterTest, MemoryDoesNotGrowWithTheCardOrItsWidths) {
    QivShadowPainter::clearCache();
    QImage window(1400, 1000, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    const auto paintCard = [&](QSizeF size) {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        QivShadowPainter::paint(painter, qivShadowCard(size, 16), QivShadows::card());
    };
    paintCard({900, 2000});
    const QivShadowPainter::CacheUse one = QivShadowPainter::cacheUse();
    EXPECT_EQ(one.images, 1);
    EXPECT_GT(one.bytes, 0);
    EXPECT_LT(one.bytes, 256 * 1024) << "the corners and a little edge, not the card";

    for (int width = 900; width < 1300; width += 10) paintCard({double(width), 2000});
    EXPECT_EQ(QivShadowPainter::cacheUse(), one) << "every width is drawn from the same pieces";
    paintCard({3000, 30000});
    EXPECT_EQ(QivShadowPainter::cacheUse(), one) << "and so is a card of any size";
    EXPECT_LE(QivShadowPainter::cacheUse().bytes, QivShadowPainter::cacheBoundBytes);
}

TEST(QivShadowPainterTest, TheCacheStaysWithinItsBound) {
    QivShadowPainter::clearCache();
    QImage window(400, 400, QImage::Format_ARGB32_Premultiplied);
    // Shapes with no straight edge cannot be cut down: each radius is an
    // image of its own, the largest ones rendered at a lower resolution.
    for (const int radius : {60, 700, 5000}) {
        QPainterPath circle;
        circle.addEllipse(QPointF(200, 200), radius, radius);
        QPainter painter(&window);
        QivShadowPainter::paint(painter, circle, QivShadows::glowRing());
        EXPECT_LE(QivShadowPainter::cacheUse().bytes, QivShadowPainter::cacheBoundBytes) << radius;
    }
    EXPECT_GT(QivShadowPainter::cacheUse().images, 0);
    QivShadowPainter::clearCache();
    EXPECT_EQ(QivShadowPainter::cacheUse(), QivShadowPainter::CacheUse{});
}

}  // namespace
}  // namespace qiv
