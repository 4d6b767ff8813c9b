#include "DesignKit/Tokens/QivColors.h"
#include "SettingsFeature/QRCode/InviteQRCode.h"
#include "SettingsFeature/QRCode/InviteQRCodeView.h"
#include "SettingsFeature/QRCode/QRCodeImage.h"

#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// What Debian's QR reader reads back from the PNG file.
QString inviteQRCodeTestDecode(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!reader.waitForFinished(20000)) return QStringLiteral("<zbarimg hung>");
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

QString inviteQRCodeTestWrite(const QByteArray& png, const QString& name) {
    const QString path = QDir(screenshotFolder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    return path;
}

bool inviteQRCodeTestIsDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

TEST(QRCodeImageTest, ScaleMultipliesTheModuleCountAndAnEmptyTextHasNoCode) {
    const QString text = QStringLiteral("https://qiv.example/i/QIVDM1");
    const std::optional<int> count = QRCodeImage::moduleCount(text);
    ASSERT_TRUE(count);
    // 28 bytes need version 4 at level H (33 modules), plus the quiet zone.
    EXPECT_EQ(*count, 33 + 2 * QRCodeImage::quietZone);
    const std::optional<QImage> scaled = QRCodeImage::make(text, 8);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), *count * 8);
    EXPECT_EQ(scaled->height(), *count * 8);
    // The top-left finder pattern starts dark just inside the quiet zone; the zone is light.
    EXPECT_FALSE(inviteQRCodeTestIsDark(scaled->pixel(3 * 8 + 4, 3 * 8 + 4)));
    EXPECT_TRUE(inviteQRCodeTestIsDark(scaled->pixel(4 * 8 + 4, 4 * 8 + 4)));

    EXPECT_FALSE(QRCodeImage::make(QString(), 8));
    EXPECT_FALSE(QRCodeImage::moduleCount(QString()));
}

TEST(InviteQRCodeTest, ThePNGIs640SquareAndDecodesBackToItsContent) {
    const QString contents[] = {
        QStringLiteral("https://qiv.example/i/QIVDM1"),
        QStringLiteral("https://www.qiv.example/download?from=invite&lang=zh-CN"),
        QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：Ab3dE9"),
    };
    int index = 0;
    for (const QString& content : contents) {
        SCOPED_TRACE(content.toStdString());
        const std::optional<QByteArray> png = InviteQRCode::pngData(content);
        ASSERT_TRUE(png);
        QImage image;
        ASSERT_TRUE(image.loadFromData(*png, "PNG"));
        EXPECT_EQ(image.size(), QSize(640, 640));
        // The 40 margin is the card colour.
        EXPECT_EQ(QColor(image.pixel(20, 320)), QivColors::Background::card.color());
        const QString path = inviteQRCodeTestWrite(*png, QStringLiteral("invite-qr-%1.png").arg(index++));
        EXPECT_EQ(inviteQRCodeTestDecode(path), content);
    }
}

TEST(InviteQRCodeTest, TextTooLongForLevelHLeavesTheLogoPlateAlone) {
    // Version 40 at level H holds 1273 bytes.
    const QString fits(1273, QLatin1Char('a'));
    const QString tooLong(1274, QLatin1Char('a'));
    EXPECT_TRUE(QRCodeImage::make(fits, 1));
    EXPECT_FALSE(QRCodeImage::make(tooLong, 1));

    const std::optional<QByteArray> png = InviteQRCode::pngData(tooLong);
    ASSERT_TRUE(png);
    QImage image;
    ASSERT_TRUE(image.loadFromData(*png, "PNG"));
    EXPECT_EQ(image.size(), QSize(640, 640));
    inviteQRCodeTestWrite(*png, QStringLiteral("invite-qr-too-long.png"));

    const qreal plate = InviteQRCode::plateSide(560);
    const QRectF plateRect(320 - plate / 2, 320 - plate / 2, plate, plate);
    int darkOutside = 0;
    int colouredInside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (plateRect.contains(x + 0.5, y + 0.5)) {
                if (QColor(pixel) != QivColors::Background::card.color()) ++colouredInside;
            } else if (QColor(pixel) != QivColors::Background::card.color()) {
                ++darkOutside;
            }
        }
    }
    EXPECT_EQ(darkOutside, 0);
    EXPECT_GT(colouredInside, 1000);  // the logo is there
    EXPECT_EQ(inviteQRCodeTestDecode(QDir(screenshotFolder()).filePath(QStringLiteral("invite-qr-too-long.png"))),
              QString());
}

TEST(InviteQRCodeTest, TheCardViewIsOneNamedElementWithSharpModules) {
    InviteQRCodeView view(QStringLiteral("https://qiv.example/i/QIVDM1"), 200);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("邀请二维码"));
    EXPECT_TRUE(view.children().isEmpty());
    const QImage grab = showAndGrab(view, QStringLiteral("invite-qr-card-200"));
    ASSERT_EQ(grab.size() / grab.devicePixelRatio(), QSize(200, 200));
    // Only the code's two colours outside the plate: no smoothing between modules.
    const qreal plate = InviteQRCode::plateSide(200) * grab.devicePixelRatio();
    const QRectF plateRect(grab.width() / 2.0 - plate / 2, grab.height() / 2.0 - plate / 2, plate, plate);
    int grey = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            if (plateRect.adjusted(-1, -1, 1, 1).contains(x + 0.5, y + 0.5)) continue;
            const int g = qGray(grab.pixel(x, y));
            if (g > 16 && g < 239) ++grey;
        }
    }
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(inviteQRCodeTestDecode(QDir(screenshotFolder()).filePath(QStringLiteral("invite-qr-card-200.png"))),
              QStringLiteral("https://qiv.example/i/QIVDM1"));
}

}  // namespace
}  // namespace qiv
