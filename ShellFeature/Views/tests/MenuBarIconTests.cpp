#include "ShellFeature/Views/MenuBar/MenuBarIcon.h"

#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qiv {
namespace {

constexpr qreal ratio = 2;  // pixels per point in the images checked
const int dimmed = int(std::lround(MenuBarIcon::dimmedOpacity * 255));

// A pixel of the 40 × 32 image as a square in points.
QRectF square(int x, int y) {
    return QRectF(x / ratio, y / ratio, 1 / ratio, 1 / ratio);
}

double distance(QPointF p, QLineF segment) {
    const QPointF d = segment.p2() - segment.p1();
    const double t = std::clamp(QPointF::dotProduct(p - segment.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
    const QPointF nearest = segment.p1() + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// What each fully covered pixel must hold: the alpha inside the letter, and
// the slash's cleared and solid bands.
struct Expectation {
    MenuBarStatus status;
    int left;   // alpha of letter pixels left of x = 10
    int right;  // and right of it
    bool slashed;
};

TEST(MenuBarIconTest, TheGlyphIsFourteenPointsHighAndCentredInTheBox) {
    const QRectF box = MenuBarIcon::glyph().boundingRect();
    EXPECT_NEAR(box.top(), 1, 1e-9);
    EXPECT_NEAR(box.bottom(), 15, 1e-9);
    EXPECT_NEAR(box.center().x(), 10, 1e-9);
    EXPECT_EQ(MenuBarIcon::glyph().fillRule(), Qt::OddEvenFill);
    for (MenuBarStatus status : allMenuBarStatuses) {
        const QImage small = MenuBarIcon::image(status, Qt::black);
        EXPECT_EQ(small.size(), QSize(20, 16));
        EXPECT_EQ(MenuBarIcon::image(status, Qt::black, ratio).size(), QSize(40, 32));
        const QList<QSize> sizes = MenuBarIcon::icon(status, Qt::black).availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(20, 16)) && sizes.contains(QSize(40, 32)));
    }
}

TEST(MenuBarIconTest, EachStyleCarriesItsAlphaAndLeavesTheCountersClear) {
    const Expectation cases[] = {
        {MenuBarStatus::Disconnected, dimmed, dimmed, false},
        {MenuBarStatus::Connecting, 255, dimmed, false},
        {MenuBarStatus::Connected, 255, 255, false},
        {MenuBarStatus::Failed, dimmed, dimmed, true},
    };
    const QPainterPath& glyph = MenuBarIcon::glyph();
    const QRectF box = glyph.boundingRect();
    const QLineF slash(box.left() + 1, box.top(), box.right() - 1, box.bottom());
    const double halfDiagonal = std::sqrt(2.0) / (2 * ratio);
    // The four icons on a dark tray, eight times their size, for a person to look at.
    QImage sheet(4 * 40 * 4, 32 * 4, QImage::Format_ARGB32);
    sheet.fill(QColor(0x33, 0x33, 0x33));
    {
        QPainter painter(&sheet);
        for (MenuBarStatus status : allMenuBarStatuses) {
            const QImage icon = MenuBarIcon::image(status, Qt::white, ratio);
            painter.drawImage(QRect(int(status) * 160, 0, 160, 128), icon);
        }
    }
    sheet.save(QDir(screenshotFolder()).filePath(QStringLiteral("menubar-icons.png")));
    for (const Expectation& c : cases) {
        const QImage image = MenuBarIcon::image(c.status, Qt::white, ratio).convertToFormat(QImage::Format_ARGB32);
        int letter = 0, clear = 0, cut = 0, line = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRectF pixel = square(x, y);
                const int alpha = qAlpha(image.pixel(x, y));
                const double fromSlash = distance(pixel.center(), slash);
                if (c.slashed && fromSlash < 2 + halfDiagonal) {
                    if (fromSlash < 0.8 - halfDiagonal) {
                        EXPECT_EQ(alpha, 255) << x << "," << y;
                        ++line;
                    } else if (fromSlash > 0.8 + halfDiagonal && fromSlash < 2 - halfDiagonal) {
                        EXPECT_EQ(alpha, 0) << x << "," << y;
                        ++cut;
                    }
                    continue;
                }
                if (glyph.contains(pixel)) {
                    const bool left = pixel.right() <= 10;
                    if (!left && pixel.left() < 10) continue;  // straddles the middle
                    EXPECT_NEAR(alpha, left ? c.left : c.right, 1) << int(c.status) << " at " << x << "," << y;
                    ++letter;
                } else if (!glyph.intersects(pixel)) {
                    EXPECT_EQ(alpha, 0) << int(c.status) << " at " << x << "," << y;
                    if (box.contains(pixel)) ++clear;  // counters and the spaces between the bars
                }
            }
        }
        EXPECT_GT(letter, 60);
        EXPECT_GT(clear, 20);
        if (c.slashed) {
            EXPECT_GT(cut, 10);
            EXPECT_GT(line, 5);
        }
    }
}

}  // namespace
}  // namespace qiv
