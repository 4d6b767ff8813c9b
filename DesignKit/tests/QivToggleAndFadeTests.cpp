#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Views/QivFade.h"
#include "DesignKit/Views/QivToggle.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QVariantAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QColor toggleTestPixel(const QImage& image, QPointF at) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

TEST(QivToggleTest, TrackKnobAndRoomForTheKnobsShadow) {
    QivToggle toggle(QStringLiteral("显示搜索建议"));
    const QRectF track = toggle.track();
    EXPECT_EQ(track.size(), QSizeF(42, 24));
    EXPECT_EQ(toggle.size(), toggle.sizeHint());
    EXPECT_TRUE(QRectF(toggle.rect()).contains(track));
    // The knob's shadow stays inside the widget on every side.
    const QRectF knob = toggle.knob();
    EXPECT_EQ(knob.size(), QSizeF(20, 20));
    EXPECT_GE(toggle.height() - knob.bottom(), 2);
    for (const bool on : {false, true}) {
        toggle.setChecked(on);
        const QRectF at = toggle.knob();
        EXPECT_DOUBLE_EQ(at.top(), track.top() + 2) << on;
        EXPECT_DOUBLE_EQ(on ? track.right() - at.right() : at.left() - track.left(), 2) << on;
        EXPECT_EQ(toggle.accessibleDescription(), on ? QStringLiteral("开") : QStringLiteral("关"));
    }
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("显示搜索建议"));
}

TEST(QivToggleTest, AClickAsksAndTheOwnerDecides) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* toggle = new QivToggle(QStringLiteral("开关"), QivToggleStyle::standard(), &window);
    row->addWidget(toggle);
    window.resize(120, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    int asked = 0;
    QObject::connect(toggle, &QAbstractButton::clicked, [&] { ++asked; });
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->track().center().toPoint());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(toggle->isChecked()) << "it shows what its owner holds, not what was asked";
    // Outside the capsule, in the widget's corner, nothing. (A null point
    // would mean the middle to QTest.)
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(asked, 1);
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->track().center().toPoint());
    EXPECT_EQ(asked, 1);
}

TEST(QivToggleTest, OnIsTheBrandGradientOffTheStylesTrack) {
    const QivToggleStyle dark{QivColors::DarkIncognito::surface, QivColors::Border::onDark};
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QivColors::Background::card.color());
    window.setPalette(colours);
    auto* row = new QHBoxLayout(&window);
    QivToggle* toggles[3] = {new QivToggle(QStringLiteral("关"), QivToggleStyle::standard(), &window),
                             new QivToggle(QStringLiteral("开"), QivToggleStyle::standard(), &window),
                             new QivToggle(QStringLiteral("暗"), dark, &window)};
    toggles[1]->setChecked(true);
    for (auto* toggle : toggles) row->addWidget(toggle);
    window.resize(200, 50);
    ASSERT_FALSE(showAndGrab(window, QStringLiteral("design-kit-toggles")).isNull());
    for (int i = 0; i < 3; ++i) {
        const QImage image = toggles[i]->grab().toImage();
        // Inside the track, on the side the knob is not on.
        const QRectF track = toggles[i]->track();
        const QPointF free = toggles[i]->isChecked() ? QPointF(track.left() + 5, track.center().y())
                                                     : QPointF(track.right() - 5, track.center().y());
        const QColor expected = i == 0   ? QivColors::Background::muted.color()
                                : i == 2 ? QivColors::DarkIncognito::surface.color()
                                         : QivGradients::primary()
                                               .colorAt((free.x() - track.left()) / track.width(),
                                                        (free.y() - track.top()) / track.height())
                                               .color();
        EXPECT_TRUE(colorsClose(toggleTestPixel(image, free), expected, 12))
            << i << ": " << toggleTestPixel(image, free).name().toStdString();
        EXPECT_TRUE(
            colorsClose(toggleTestPixel(image, toggles[i]->knob().center()), QivColors::Background::card.color(), 2))
            << i;
    }
}

TEST(QivFadeTest, InStartsTransparentAndEndsAtFullOpacityWithoutAnEffect) {
    QWidget layer;
    auto* animation = QivFade::in(layer);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->parent(), &layer);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), QivFade::milliseconds);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(layer.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0);
    animation->setCurrentTime(QivFade::milliseconds / 2);
    EXPECT_GT(effect->opacity(), 0);
    EXPECT_LT(effect->opacity(), 1);
    const QPointer<QPropertyAnimation> watched(animation);
    animation->setCurrentTime(QivFade::milliseconds);
    EXPECT_EQ(layer.graphicsEffect(), nullptr) << "drawn as itself, at full opacity";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST(QivFadeTest, AStillOfTheLeavingLayerFadesOverThePageAndTakesNoClicks) {
    QWidget page;
    page.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("按钮"), &page);
    button->setGeometry(10, 10, 100, 30);
    auto* layer = new QWidget(&page);
    layer->setGeometry(0, 0, 300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, qiv::test::patienceMs));

    QWidget hidden;
    EXPECT_EQ(QivFade::outStill(hidden, page), nullptr) << "nothing to show of a layer not shown";

    auto* animation = QivFade::outStill(*layer, page);
    ASSERT_NE(animation, nullptr);
    delete layer;
    auto* still = page.findChild<QWidget*>(QStringLiteral("qivFadingStill"));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->isVisible());
    EXPECT_EQ(still->geometry(), QRect(0, 0, 300, 200));
    EXPECT_TRUE(still->testAttribute(Qt::WA_TransparentForMouseEvents));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "the page beneath takes input at once";
    EXPECT_DOUBLE_EQ(animation->startValue().toDouble(), 1);
    EXPECT_DOUBLE_EQ(animation->endValue().toDouble(), 0);
    const QPointer<QWidget> watched(still);
    animation->setCurrentTime(animation->duration());
    EXPECT_FALSE(still->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

}  // namespace
}  // namespace qiv
