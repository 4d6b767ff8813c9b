#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Views/QivModalCard.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// Counts the wheel turns that reach it.
class Page final : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

void turnWheel(QWidget& target, QPoint at) {
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
}

QColor pixel(QWidget& widget, QPoint at) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

const QivModalCardStyle outlined{
    .fill = QivColors::Background::card,
    .radius = 20,
    .padding = 16,
    .shadow = QivShadows::float_(),
    .outline = QivColors::Status::danger,
    .outlineWidth = 2,
};

TEST(QivModalCardTest, TheCardHoldsItsContentWithThePaddingCentredOverTheScrim) {
    Page page;
    page.resize(600, 400);
    auto* content = new QLabel(QStringLiteral("内容"));
    content->setFixedHeight(100);
    QivModalCard modal(300, outlined, {}, content, &page);
    EXPECT_FALSE(showAndGrab(page, QStringLiteral("design-kit-modal-card")).isNull());
    EXPECT_EQ(modal.cardRect(), QRect(150, 134, 300, 132));
    EXPECT_EQ(content->geometry(), QRect(16, 16, 268, 100));
    // The outline is stroked inside the edge in its own colour; the scrim
    // covers what lies outside the card.
    const QRect card = modal.cardRect();
    EXPECT_TRUE(colorsClose(pixel(page, {card.left() + 1, card.center().y()}), QivColors::Status::danger.color(), 8));
    EXPECT_TRUE(colorsClose(pixel(page, {card.left() + 8, card.center().y()}), QivColors::Background::card.color(), 2));
    EXPECT_FALSE(colorsClose(pixel(page, {4, 4}), QivColors::Background::card.color(), 2));
}

TEST(QivModalCardTest, WheelTurnsAndClicksOnTheScrimNeverReachThePageBeneath) {
    Page page;
    page.resize(600, 400);
    int dismissed = 0;
    auto* content = new QLabel(QStringLiteral("内容"));
    content->setFixedHeight(100);
    QivModalCard modal(300, outlined, [&] { ++dismissed; }, content, &page);
    showAndGrab(page, QStringLiteral("design-kit-modal-card-input"));
    turnWheel(modal, {20, 20});
    turnWheel(modal, modal.cardRect().center());
    EXPECT_EQ(page.wheels, 0);
    // A press in the card dragged out onto the scrim is no click on the scrim.
    QTest::mousePress(&modal, Qt::LeftButton, {}, modal.cardRect().center());
    QTest::mouseRelease(&modal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(&modal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(page.childAt(QPoint(20, 20)), &modal);
}

}  // namespace
}  // namespace qiv
