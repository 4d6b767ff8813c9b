#include "ShellFeature/Views/Tray/TrayIcon.h"

#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

namespace qiv {
namespace {

constexpr qreal ratio = 2;  // pixels per point in the images checked
const int dimmed = int(std::lround(TrayIcon::dimmedOpacity * 255));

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
    TrayStatus status;
    int left;   // alpha of letter pixels left of x = 10
    int right;  // and right of it
    bool slashed;
};

TEST(TrayIconTest, TheGlyphIsFourteenPointsHighAndCentredInTheBox) {
    const QRectF box = TrayIcon::glyph().boundingRect();
    EXPECT_NEAR(box.top(), 1, 1e-9);
    EXPECT_NEAR(box.bottom(), 15, 1e-9);
    EXPECT_NEAR(box.center().x(), 10, 1e-9);
    EXPECT_EQ(TrayIcon::glyph().fillRule(), Qt::OddEvenFill);
    for (TrayStatus status : allTrayStatuses) {
        const QImage small = TrayIcon::image(status);
        EXPECT_EQ(small.size(), QSize(20, 16));
        EXPECT_EQ(TrayIcon::image(status, ratio).size(), QSize(40, 32));
        const QList<QSize> sizes = TrayIcon::icon(status).availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(20, 16)) && sizes.contains(QSize(40, 32)));
    }
}

// Every fully covered pixel of the letter is opaque, the ink at the style's
// alpha over the dark base; the base rings the letter by the edge width and
// nothing lies beyond it; the slash is the ink's line in a dark band.
TEST(TrayIconTest, EachStyleCarriesItsInkOverTheDarkBaseAndLeavesTheCountersClear) {
    const Expectation cases[] = {
        {TrayStatus::Disconnected, dimmed, dimmed, false},
        {TrayStatus::Connecting, 255, dimmed, false},
        {TrayStatus::Connected, 255, 255, false},
        {TrayStatus::Failed, dimmed, dimmed, true},
    };
    const QPainterPath& glyph = TrayIcon::glyph();
    const QRectF box = glyph.boundingRect();
    const QLineF slash(box.left() + 1, box.top(), box.right() - 1, box.bottom());
    const double halfDiagonal = std::sqrt(2.0) / (2 * ratio);
    QPainterPathStroker ring;
    ring.setWidth(2 * (TrayIcon::edgeWidth + 1 / ratio));
    ring.setJoinStyle(Qt::RoundJoin);
    const QPainterPath reach = ring.createStroke(glyph).united(glyph);
    const QRgb inkLine = TrayIcon::ink.rgb();
    const QRgb band = TrayIcon::edge.rgb();
    for (const Expectation& c : cases) {
        const QImage image = TrayIcon::image(c.status, ratio).convertToFormat(QImage::Format_ARGB32);
        int letter = 0, clear = 0, cut = 0, line = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRectF pixel = square(x, y);
                const QRgb color = image.pixel(x, y);
                const double fromSlash = distance(pixel.center(), slash);
                if (c.slashed && fromSlash < 2 + halfDiagonal) {
                    if (fromSlash < 0.8 - halfDiagonal) {
                        EXPECT_EQ(color, inkLine) << x << "," << y;
                        ++line;
                    } else if (fromSlash > 0.8 + halfDiagonal && fromSlash < 2 - halfDiagonal) {
                        EXPECT_EQ(color, band) << x << "," << y;
                        ++cut;
                    }
                    continue;
                }
                if (glyph.contains(pixel)) {
                    const bool left = pixel.right() <= 10;
                    if (!left && pixel.left() < 10) continue;  // straddles the middle
                    const QColor expected = TrayIcon::letterColor((left ? c.left : c.right) / 255.0);
                    EXPECT_EQ(qAlpha(color), 255) << int(c.status) << " at " << x << "," << y;
                    EXPECT_NEAR(qRed(color), expected.red(), 1) << int(c.status) << " at " << x << "," << y;
                    ++letter;
                } else if (!reach.intersects(pixel)) {
                    EXPECT_EQ(qAlpha(color), 0) << int(c.status) << " at " << x << "," << y;
                    if (box.contains(pixel)) ++clear;  // counters and the spaces between the bars
                }
            }
        }
        EXPECT_GT(letter, 60);
        EXPECT_GT(clear, 8);
        if (c.slashed) {
            EXPECT_GT(cut, 10);
            EXPECT_GT(line, 5);
        }
    }
}

// The contrast ratio of two colours' relative luminances, as readability
// guidelines measure it (1 to 21).
double menuBarIconLuminance(QColor color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
double menuBarIconContrast(QColor a, QColor b) {
    const double la = menuBarIconLuminance(a), lb = menuBarIconLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the panels of the desktops, dark and light, every status's icon shows
// the letter: at least a solid letter's worth of pixels stands out from the panel by 3:1,
// and a filled letter stands out from a dimmed one, on either panel. The
// sheet shows the four icons on each panel, eight times their size.
TEST(TrayIconTest, EveryStatusReadsOnDarkAndLightPanels) {
    const QColor panels[] = {QColor(0x00, 0x00, 0x00), QColor(0x2b, 0x2b, 0x2b), QColor(0x31, 0x36, 0x3b),
                             QColor(0xd6, 0xd6, 0xd6), QColor(0xef, 0xf0, 0xf1), QColor(0xff, 0xff, 0xff)};
    QPainterPathStroker ring;
    ring.setWidth(2 * TrayIcon::edgeWidth);
    ring.setJoinStyle(Qt::RoundJoin);
    const QPainterPath reach = ring.createStroke(TrayIcon::glyph()).united(TrayIcon::glyph());
    QImage sheet(4 * 160, int(std::size(panels)) * 128, QImage::Format_ARGB32);
    {
        QPainter painter(&sheet);
        for (std::size_t row = 0; row < std::size(panels); ++row) {
            painter.fillRect(QRect(0, int(row) * 128, sheet.width(), 128), panels[row]);
            for (TrayStatus status : allTrayStatuses) {
                painter.drawImage(QRect(int(status) * 160, int(row) * 128, 160, 128), TrayIcon::image(status, ratio));
            }
        }
    }
    sheet.save(QDir(screenshotFolder()).filePath(QStringLiteral("menubar-icons.png")));
    for (const QColor& panel : panels) {
        for (TrayStatus status : allTrayStatuses) {
            QImage shown(40, 32, QImage::Format_ARGB32);
            shown.fill(panel);
            QPainter(&shown).drawImage(QRect(0, 0, 40, 32), TrayIcon::image(status, ratio));
            int letter = 0, standing = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    letter += TrayIcon::glyph().contains(square(x, y));
                    if (!reach.intersects(square(x, y))) continue;
                    standing += menuBarIconContrast(shown.pixelColor(x, y), panel) >= 3;
                }
            }
            // As much as a solid letter's worth: the letter itself, or its ring, or both.
            EXPECT_GE(standing, letter) << int(status) << " on " << panel.name().toStdString();
        }
    }
    EXPECT_GE(menuBarIconContrast(TrayIcon::letterColor(1), TrayIcon::letterColor(TrayIcon::dimmedOpacity)), 3);
}

}  // namespace
}  // namespace qiv
