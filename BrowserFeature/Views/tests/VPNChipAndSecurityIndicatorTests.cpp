#include "BrowserFeature/Rules/BrowserVPNStatus.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"
#include "BrowserFeature/Views/Toolbar/VPNChip.h"
#include "DesignKit/Painting/QivCompositing.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QColor vpnChipAndSecurityIndicatorPixel(QWidget& widget, QPointF at) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

// Makes the window system composite (or not) while it lives.
struct SecurityIndicatorCompositing {
    explicit SecurityIndicatorCompositing(bool active) { QivCompositing::setAnswerForTests(active); }
    ~SecurityIndicatorCompositing() { QivCompositing::setAnswerForTests(std::nullopt); }
};

QString chipText(const BrowserVPNStatus& status) {
    return QString::fromStdString(status.addressChip().value_or(""));
}

TEST(VPNChipTest, ToneMarkerAndPaddingByPalette) {
    const BrowserVPNStatus status{BrowserVPNStatus::Phase::Connected, "   ", BrowserVPNScope::Rule, true};
    ASSERT_EQ(chipText(status), "VPN 加速中");
    const struct {
        const char* name;
        const BrowserPalette* palette;
        double padding;
        double spacing;
        QivColorToken fill;
    } rows[] = {
        {"browser-vpn-chip-light", &BrowserPalette::light(), 8, 5, QivColors::Background::successTint},
        {"browser-vpn-chip-incognito", &BrowserPalette::incognito(), 10, 6, QivColors::DarkIncognito::successCardBg},
    };
    for (const auto& row : rows) {
        int clicks = 0;
        // The chip on its window's toolbar colour, as the omnibox shows it.
        QWidget bar;
        QPalette colours = bar.palette();
        colours.setColor(QPalette::Window, row.palette->toolbarBackground.color());
        bar.setPalette(colours);
        bar.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&bar);
        auto* chip = new VPNChip(
            chipText(status), row.palette->isDark, [&] { ++clicks; }, *row.palette);
        layout->addWidget(chip);
        layout->addStretch();
        bar.resize(240, 40);
        EXPECT_FALSE(showAndGrab(bar, QString::fromUtf8(row.name)).isNull());
        EXPECT_EQ(chip->padding(), row.padding) << row.name;
        EXPECT_EQ(chip->spacing(), row.spacing) << row.name;
        EXPECT_EQ(chip->height(), BrowserMetrics::vpnChipHeight) << row.name;
        EXPECT_EQ(chip->toolTip(), "VPN 已连接，点击查看");
        EXPECT_EQ(chip->accessibleName(), "VPN 加速中");
        // Just inside the end of the capsule: its fill over the toolbar.
        QImage expected(1, 1, QImage::Format_ARGB32);
        expected.fill(row.palette->toolbarBackground.color());
        QPainter blend(&expected);
        blend.fillRect(0, 0, 1, 1, row.fill.color());
        blend.end();
        EXPECT_TRUE(colorsClose(vpnChipAndSecurityIndicatorPixel(*chip, QPointF(chip->width() - 14, 4)),
                                expected.pixelColor(0, 0), 3))
            << row.name;
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(clicks, 1) << row.name;
    }
}

TEST(VPNChipTest, AsWideAsItsWholeTextAndNeverNarrower) {
    const VPNChip shortChip(QStringLiteral("VPN 加速中"), false, {}, BrowserPalette::light());
    const VPNChip longChip(QStringLiteral("VPN 加速中 · 美国西部（洛杉矶）高速专线"), false, {},
                           BrowserPalette::light());
    EXPECT_GT(longChip.sizeHint().width(), shortChip.sizeHint().width() + 80);
    EXPECT_EQ(longChip.minimumSizeHint(), longChip.sizeHint());
    EXPECT_EQ(longChip.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(SecurityIndicatorTest, WhatEachStateShows) {
    const struct {
        BrowserSecurityState state;
        bool empty;
        const char* tooltip;
        const char* spoken;
    } rows[] = {
        {BrowserSecurityState::None, true, "", ""},
        {BrowserSecurityState::Secure, false, "安全连接", "安全连接"},
        {BrowserSecurityState::NotSecure, false, "", "连接不安全"},
    };
    for (const auto& row : rows) {
        SecurityIndicator indicator(BrowserPalette::light());
        indicator.setState(row.state);
        EXPECT_EQ(indicator.sizeHint().isEmpty(), row.empty) << int(row.state);
        EXPECT_EQ(indicator.toolTip(), QString::fromUtf8(row.tooltip)) << int(row.state);
        EXPECT_EQ(indicator.accessibleName(), QString::fromUtf8(row.spoken)) << int(row.state);
    }
}

TEST(SecurityIndicatorTest, TheInsecureBadgeOpensItsWarningBelowAndClosesIt) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* indicator = new SecurityIndicator(BrowserPalette::light());
    indicator->setState(BrowserSecurityState::NotSecure);
    layout->addWidget(indicator);
    layout->addStretch();
    bar.resize(300, 40);
    EXPECT_FALSE(showAndGrab(bar, QStringLiteral("browser-security-not-secure")).isNull());
    QTest::mouseClick(indicator, Qt::LeftButton);
    ASSERT_TRUE(indicator->showsDetail());
    InsecureSiteDetail* detail = indicator->detail();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail, qiv::test::patienceMs));
    EXPECT_EQ(detail->bubble().width(), SecurityIndicator::detailWidth);
    EXPECT_GE(detail->mapToGlobal(detail->bubble().topLeft()).y(),
              indicator->mapToGlobal(QPoint(0, indicator->height())).y());
    QStringList texts;
    for (const QLabel* line : detail->findChildren<QLabel*>()) texts << line->text();
    EXPECT_EQ(texts,
              (QStringList{
                  QStringLiteral("此网站连接不安全"),
                  QStringLiteral("请不要在此网站输入密码、银行卡等敏感信息，网络上的其他人可能看到或篡改这些内容。")}));
    // The whole body fits: the height grows with the wrapped text.
    EXPECT_GE(detail->height(), detail->sizeHint().height());
    QImage shot = detail->grab().toImage();
    shot.save(screenshotFolder() + QStringLiteral("/browser-security-detail.png"));
    // A click on the badge closes it.
    QTest::mouseClick(indicator, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(indicator->showsDetail());
}

TEST(SecurityIndicatorTest, TheWarningIsAPopoverWithItsArrowOnTheBadgeAndAShadow) {
    const SecurityIndicatorCompositing compositing(true);
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(300, 8, 8, 8);
    auto* indicator = new SecurityIndicator(BrowserPalette::light());
    indicator->setState(BrowserSecurityState::NotSecure);
    layout->addWidget(indicator);
    layout->addStretch();
    bar.resize(700, 40);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, qiv::test::patienceMs));
    QTest::mouseClick(indicator, Qt::LeftButton);
    ASSERT_TRUE(indicator->showsDetail());
    InsecureSiteDetail* detail = indicator->detail();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail, qiv::test::patienceMs));

    // The arrow's tip is on the middle of the badge's bottom edge, the bubble under it.
    const QPoint badgeBottom = indicator->mapToGlobal(QPoint(indicator->width() / 2, indicator->height()));
    EXPECT_EQ(detail->mapToGlobal(detail->arrowTip().toPoint()), badgeBottom);
    const QRect bubble = detail->bubble();
    EXPECT_EQ(detail->arrowTip().y(), bubble.top() - InsecureSiteDetail::arrowHeight);
    EXPECT_DOUBLE_EQ(detail->mapToGlobal(QRectF(bubble).center()).x(), badgeBottom.x()) << "centred under the badge";
    // Room for the shadow on every side of the bubble.
    const QMarginsF reach = QivShadowPainter::margins(QivShadows::float_());
    EXPECT_GE(bubble.left(), reach.left());
    EXPECT_GE(detail->height() - 1 - bubble.bottom(), reach.bottom());
    EXPECT_GE(detail->width() - 1 - bubble.right(), reach.right());

    // As drawn over a page: the arrow is filled, beside it is only the shadow,
    // and under the bubble the page is darkened.
    const QColor page = QivColors::Background::page.color();
    QImage drawn(detail->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(page);
    detail->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    drawn.save(screenshotFolder() + QStringLiteral("/browser-security-detail-popover.png"));
    const QPoint tip = detail->arrowTip().toPoint();
    const QColor card = QivColors::Background::card.color();
    EXPECT_TRUE(colorsClose(drawn.pixelColor(tip + QPoint(0, 4)), card, 2)) << "inside the arrow";
    EXPECT_FALSE(colorsClose(drawn.pixelColor(tip + QPoint(20, 4)), card, 2)) << "beside the arrow";
    const QColor under = drawn.pixelColor(bubble.center().x(), bubble.bottom() + 6);
    EXPECT_LT(under.red() + under.green() + under.blue(), page.red() + page.green() + page.blue() - 3)
        << "shadow under the bubble";

    // Near the screen's left edge the bubble stays on screen and the arrow on the badge.
    const QRect screen = detail->screen()->availableGeometry();
    detail->placeBelow(QPoint(screen.left() + 20, screen.top() + 50), screen);
    EXPECT_GE(detail->mapToGlobal(detail->bubble().topLeft()).x(), screen.left());
    EXPECT_EQ(detail->mapToGlobal(detail->arrowTip().toPoint()), QPoint(screen.left() + 20, screen.top() + 50));
}

// Nothing composites: a clear margin would show black, so the window is the
// bubble and its arrow alone, square and without shadow.
TEST(SecurityIndicatorTest, WithoutACompositorTheWarningIsOpaqueAndCutToItsOutline) {
    const SecurityIndicatorCompositing compositing(false);
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(300, 8, 8, 8);
    auto* indicator = new SecurityIndicator(BrowserPalette::light());
    indicator->setState(BrowserSecurityState::NotSecure);
    layout->addWidget(indicator);
    layout->addStretch();
    bar.resize(700, 40);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, qiv::test::patienceMs));
    QTest::mouseClick(indicator, Qt::LeftButton);
    ASSERT_TRUE(indicator->showsDetail());
    InsecureSiteDetail* detail = indicator->detail();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail, qiv::test::patienceMs));
    EXPECT_TRUE(detail->isOpaque());
    EXPECT_FALSE(detail->testAttribute(Qt::WA_TranslucentBackground));
    const QRect bubble = detail->bubble();
    EXPECT_EQ(bubble, QRect(0, InsecureSiteDetail::arrowHeight, SecurityIndicator::detailWidth,
                            detail->height() - InsecureSiteDetail::arrowHeight));
    const QPoint badgeBottom = indicator->mapToGlobal(QPoint(indicator->width() / 2, indicator->height()));
    EXPECT_EQ(detail->mapToGlobal(detail->arrowTip().toPoint()), badgeBottom);
    // The window keeps the bubble and the arrow, nothing beside the arrow.
    const QRegion mask = detail->mask();
    const QPoint tip = detail->arrowTip().toPoint();
    EXPECT_TRUE(mask.contains(tip + QPoint(0, 5))) << "inside the arrow";
    EXPECT_FALSE(mask.contains(tip + QPoint(20, 2))) << "beside the arrow";
    EXPECT_TRUE(mask.contains(bubble.topLeft()) && mask.contains(bubble.bottomRight())) << "square corners";
    // Painted opaque to its corners.
    const QImage shot = showAndGrab(*detail, QStringLiteral("browser-security-detail-opaque"));
    const qreal ratio = shot.devicePixelRatio();
    const QColor card = QivColors::Background::card.color();
    const QColor corner = shot.pixelColor(QPoint(int(2 * ratio), int((bubble.bottom() - 2) * ratio)));
    EXPECT_TRUE(colorsClose(corner, card, 2)) << corner.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(corner.alpha(), 255);
}

TEST(SecurityIndicatorTest, TheWarningGoesWithTheStateOrWhenEditingHidesTheBadge) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* indicator = new SecurityIndicator(BrowserPalette::light());
    layout->addWidget(indicator);
    bar.resize(300, 40);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, qiv::test::patienceMs));
    for (const bool byHiding : {false, true}) {
        indicator->setState(BrowserSecurityState::NotSecure);
        indicator->show();
        bar.layout()->activate();
        QTest::mouseClick(indicator, Qt::LeftButton);
        ASSERT_TRUE(indicator->showsDetail()) << byHiding;
        if (byHiding) {
            indicator->hide();
        } else {
            indicator->setState(BrowserSecurityState::Secure);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(indicator->showsDetail()) << byHiding;
    }
    // Shown again, it starts closed; a secure lock takes no clicks.
    indicator->show();
    indicator->setState(BrowserSecurityState::Secure);
    bar.layout()->activate();
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_FALSE(indicator->showsDetail());
}

}  // namespace
}  // namespace qiv
