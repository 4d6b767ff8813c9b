#include "DesignKit/Views/QivBrandLogo.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QImage transparentImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The installed icon is a file of its own: it must stay the logo the
// application paints.
TEST(QivApplicationIconTest, TheIconFileDrawsTheBrandLogo) {
    QSvgRenderer icon(QStringLiteral(":/qiv/icons/qiv-browser.svg"));
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.viewBoxF(), QRectF(0, 0, 512, 512));
    for (const int side : {48, 128}) {
        SCOPED_TRACE(side);
        QImage drawn = transparentImage(side);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            icon.render(&painter, QRectF(0, 0, side, side));
        }
        QImage painted = transparentImage(side);
        {
            QPainter painter(&painted);
            QivBrandLogo::paint(painter, {0, 0}, side);
        }
        drawn.save(screenshotFolder() + QStringLiteral("/application-icon-%1.png").arg(side));
        // Edges are smoothed a little differently; nothing else may differ.
        const PixelDifference difference = comparePixels(drawn, painted, 24);
        EXPECT_LE(difference.differingPixels, side / 4) << difference;
    }
}

}  // namespace
}  // namespace qiv
