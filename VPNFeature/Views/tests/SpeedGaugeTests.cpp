#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"
#include "VPNFeature/Views/Speedtest/SpeedGauge.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qiv {
namespace {

// A dial on a white card, as the gauge card shows it.
struct SpeedGaugeTestHost {
    QWidget window;
    SpeedGauge* gauge;

    SpeedGaugeTestHost() {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::card.color());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        gauge = new SpeedGauge(&window);
        layout->addWidget(gauge);
    }
};

QColor speedGaugeTestPixel(const QImage& shot, QPointF at) {
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(QPoint(int(std::floor(at.x() * ratio)), int(std::floor(at.y() * ratio))));
}

bool speedGaugeTestNear(const QColor& actual, const QColor& expected, int tolerance = 8) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Bluer than the track, as every colour of the progress gradient is.
bool speedGaugeTestIsProgress(const QColor& colour) {
    return colour.blue() > 200 && colour.red() < 140;
}

TEST(SpeedGaugeTest, DrawsTrackProgressNeedleAndHubByTheNeedle) {
    const QColor track = QivColors::Background::muted.color();
    const QColor brand = QivColors::Brand::primary.color();
    const QColor start = QivColors::Brand::gradientStart.color();
    struct Case {
        const char* name;
        std::optional<double> needle;
        const char* endLabel;
        // Where the needle points, none for no needle.
        std::optional<double> needleAngle;
        bool arcAtStart;  // the progress arc covers the scale's zero
        bool arcAtTop;    // ... 500 Mbps
        bool arcAtEnd;    // ... 1000 Mbps
    } cases[] = {
        {"no-needle", std::nullopt, "1000", std::nullopt, false, false, false},
        {"zero", 0.0, "1000", 135.0, false, false, false},
        {"ten", 10.0, "1000", 137.7, true, false, false},
        {"fifteen-hundred", 1500.0, "1000+", 405.0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedGaugeTestHost host;
        host.gauge->set(c.needle, QString::fromUtf8(c.endLabel));
        const QImage shot = showAndGrab(host.window, QStringLiteral("speedtest-gauge-") + QString::fromUtf8(c.name));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(host.gauge->size(), QSize(400, 375));

        // The hub: its dot, its ring and the card-coloured disc between them.
        EXPECT_TRUE(speedGaugeTestNear(speedGaugeTestPixel(shot, {200.5, 200.5}), brand));
        EXPECT_TRUE(speedGaugeTestNear(speedGaugeTestPixel(shot, {200.5 + 11.25, 200.5}), brand));
        EXPECT_TRUE(
            speedGaugeTestNear(speedGaugeTestPixel(shot, {200.5, 200.5 - 7.5}), QivColors::Background::card.color()));

        const QColor atStart = speedGaugeTestPixel(shot, SpeedGauge::point(175, 136));
        const QColor atTop = speedGaugeTestPixel(shot, SpeedGauge::point(175, 270));
        const QColor atEnd = speedGaugeTestPixel(shot, SpeedGauge::point(175, 404));
        if (c.arcAtStart)
            EXPECT_TRUE(speedGaugeTestNear(atStart, start, 24)) << atStart.name().toStdString();
        else
            EXPECT_TRUE(speedGaugeTestNear(atStart, track)) << atStart.name().toStdString();
        EXPECT_EQ(speedGaugeTestIsProgress(atTop), c.arcAtTop) << atTop.name().toStdString();
        EXPECT_EQ(speedGaugeTestNear(atTop, track), !c.arcAtTop);
        if (c.arcAtEnd)
            EXPECT_TRUE(speedGaugeTestNear(atEnd, brand, 24)) << atEnd.name().toStdString();
        else
            EXPECT_TRUE(speedGaugeTestNear(atEnd, track)) << atEnd.name().toStdString();
        // 10 Mbps: the arc (with its round cap) stops well before 150°.
        if (c.needle == 10.0)
            EXPECT_TRUE(speedGaugeTestNear(speedGaugeTestPixel(shot, SpeedGauge::point(175, 150)), track));

        // The needle, between the hub and the labels, and nowhere else.
        for (double angle : {135.0, 137.7, 270.0, 405.0}) {
            const QColor along = speedGaugeTestPixel(shot, SpeedGauge::point(60, angle));
            const bool pointed = c.needleAngle && std::abs(*c.needleAngle - angle) < 0.01;
            EXPECT_EQ(speedGaugeTestNear(along, brand), pointed) << angle << " " << along.name().toStdString();
        }

        // A major tick at every 100 Mbps, a minor one between.
        EXPECT_TRUE(speedGaugeTestNear(speedGaugeTestPixel(shot, SpeedGauge::point(132.5 + 7, 270)),
                                       QivColors::Components::Gauge::tickMajor.color(), 30));
        const QColor minor = speedGaugeTestPixel(shot, SpeedGauge::point(132.5, 275.4));
        EXPECT_LT(minor.red(), 240) << minor.name().toStdString();
        EXPECT_TRUE(speedGaugeTestNear(speedGaugeTestPixel(shot, SpeedGauge::point(132.5 + 7, 278)),
                                       QivColors::Background::card.color()));
        EXPECT_EQ(host.gauge->endLabel(), QString::fromUtf8(c.endLabel));
        EXPECT_EQ(host.gauge->accessibleName(), SpeedGauge::accessibleText(c.needle));
    }
}

TEST(SpeedGaugeTest, AnglesAndAccessibleTexts) {
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(0), 135);
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(-5), 135);
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(std::nan("")), 135);
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(10), 137.7);
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(500), 270);
    EXPECT_DOUBLE_EQ(SpeedGauge::angle(1500), 405);
    const QPointF zero = SpeedGauge::point(175, 135);
    EXPECT_NEAR(zero.x(), 76.256, 0.001);
    EXPECT_NEAR(zero.y(), 323.744, 0.001);
    EXPECT_EQ(SpeedGauge::accessibleText(std::nullopt), QStringLiteral("尚未测速"));
    EXPECT_EQ(SpeedGauge::accessibleText(87.5), QStringLiteral("当前速度 87.50 Mbps"));
    EXPECT_EQ(SpeedGauge::accessibleText(-3), QStringLiteral("当前速度 0.00 Mbps"));
}

TEST(SpeedGaugeTest, EasesANewNeedleOnlyWhileMotionIsOn) {
    SpeedGaugeTestHost host;
    host.gauge->set(10.0, QStringLiteral("1000"));
    ASSERT_FALSE(showAndGrab(host.window, QStringLiteral("speedtest-gauge-easing")).isNull());
    auto* easing = host.gauge->findChild<QVariantAnimation*>();
    ASSERT_NE(easing, nullptr);

    host.gauge->set(500.0, QStringLiteral("1000"));
    EXPECT_TRUE(host.gauge->isEasing());
    EXPECT_EQ(host.gauge->needle(), 500.0);
    EXPECT_EQ(host.gauge->accessibleName(), QStringLiteral("当前速度 500.00 Mbps"));
    easing->setCurrentTime(SpeedGauge::easeMilliseconds / 2);
    ASSERT_TRUE(host.gauge->drawnNeedle());
    // Easing out: past the linear half-way point at half the time.
    EXPECT_GT(*host.gauge->drawnNeedle(), 255.0);
    EXPECT_LT(*host.gauge->drawnNeedle(), 500.0);
    easing->setCurrentTime(SpeedGauge::easeMilliseconds);
    EXPECT_EQ(host.gauge->drawnNeedle(), 500.0);
    EXPECT_FALSE(host.gauge->isEasing());

    // A needle that goes or comes does so at once.
    host.gauge->set(std::nullopt, QStringLiteral("1000"));
    EXPECT_FALSE(host.gauge->isEasing());
    EXPECT_EQ(host.gauge->drawnNeedle(), std::nullopt);
    host.gauge->set(40.0, QStringLiteral("1000"));
    EXPECT_FALSE(host.gauge->isEasing());
    EXPECT_EQ(host.gauge->drawnNeedle(), 40.0);

    // Turning motion off mid-way settles at the needle; later changes show at once.
    host.gauge->set(800.0, QStringLiteral("1000"));
    ASSERT_TRUE(host.gauge->isEasing());
    VPNMotionEnabledKey::set(host.window, false);
    EXPECT_FALSE(host.gauge->isEasing());
    EXPECT_EQ(host.gauge->drawnNeedle(), 800.0);
    host.gauge->set(1200.0, QStringLiteral("1000+"));
    EXPECT_FALSE(host.gauge->isEasing());
    EXPECT_EQ(host.gauge->drawnNeedle(), 1200.0);
}

TEST(SpeedButtonTest, StartAndStopLooksAndTheCapsuleTakesClicks) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "start");
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::card.color());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(30, 30, 30, 30);
        auto* button = makeSpeedButton(&window);
        button->setLabel(stop ? QStringLiteral("停止测速") : QStringLiteral("开始测速"));
        button->setButtonStyle(SpeedButtonStyle::of(stop));
        layout->addWidget(button);
        const QImage shot = showAndGrab(
            window, stop ? QStringLiteral("speedtest-button-stop") : QStringLiteral("speedtest-button-start"));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(button->size(), QSize(220, 46));
        EXPECT_EQ(button->accessibleName(), stop ? QStringLiteral("停止测速") : QStringLiteral("开始测速"));

        const QPointF origin = button->pos();
        const QColor inside = speedGaugeTestPixel(shot, origin + QPointF(24, 23));
        const QColor edge = speedGaugeTestPixel(shot, origin + QPointF(110, 0.2));
        if (stop) {
            EXPECT_TRUE(speedGaugeTestNear(inside, QivColors::Background::brandTint.color(), 2));
            EXPECT_TRUE(speedGaugeTestNear(edge, QivColors::Background::brandTintStrong.color(), 2))
                << edge.name().toStdString();
        } else {
            const QColor expected =
                QColor::fromRgba(QivGradients::primary().colorAt(24.0 / 220, 23.0 / 46).color().rgba());
            EXPECT_TRUE(speedGaugeTestNear(inside, expected, 12)) << inside.name().toStdString();
        }

        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(clicks.count(), 0);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(110, 23));
        EXPECT_EQ(clicks.count(), 1);
    }
}

}  // namespace
}  // namespace qiv
