#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Views/QivModalCard.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Settle.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>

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

// A notice that appears in a drawn card moves nothing above it: the card
// grows downward, and up only as far as the scrim's bottom edge demands.
TEST(QivModalCardTest, ContentThatGrowsInADrawnCardKeepsItsTopWhereItFits) {
    struct Case {
        const char* name;
        int pageHeight;
        int noticeHeight;
        int expectedTopShift;  // how far the card's top moves up
    };
    for (const Case& c : {Case{"room below", 400, 60, 0}, Case{"short of room", 300, 114, 30},
                          Case{"taller than the page", 240, 200, -1}}) {
        SCOPED_TRACE(c.name);
        Page page;
        page.resize(600, c.pageHeight);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* field = new QLabel(QStringLiteral("字段"), content);
        field->setFixedHeight(100);
        column->addWidget(field);
        auto* notice = new QLabel(QStringLiteral("验证码已发送"), content);
        notice->setFixedHeight(c.noticeHeight);
        notice->hide();
        column->addWidget(notice);
        QivModalCard modal(300, outlined, {}, content, &page);
        showAndGrab(page, QStringLiteral("design-kit-modal-card-grow-before"));
        const QRect before = modal.cardRect();
        ASSERT_EQ(before.center().y(), page.rect().center().y());
        const QRect fieldBefore(field->mapTo(&page, QPoint()), field->size());

        notice->show();
        test::settle();
        showAndGrab(page, QStringLiteral("design-kit-modal-card-grow-after"));
        const QRect after = modal.cardRect();
        EXPECT_EQ(after.height(), before.height() + c.noticeHeight);
        const QRect fieldAfter(field->mapTo(&page, QPoint()), field->size());
        if (c.expectedTopShift >= 0) {
            EXPECT_EQ(before.top() - after.top(), c.expectedTopShift);
            EXPECT_EQ(fieldBefore.top() - fieldAfter.top(), c.expectedTopShift);
            EXPECT_TRUE(page.rect().contains(after));
        } else {
            EXPECT_EQ(after.center().y(), page.rect().center().y());
        }

        // Gone again, the card shrinks toward its top and stays.
        notice->hide();
        test::settle();
        EXPECT_EQ(modal.cardRect().top(), std::max(after.top(), 0));
        EXPECT_EQ(modal.cardRect().height(), before.height());

        // A new page size centres it again.
        page.resize(600, c.pageHeight + 100);
        test::settle();
        EXPECT_EQ(modal.cardRect().center().y(), page.rect().center().y());
    }
}

TEST(QivModalCardTest, ContentChangedBeforeTheCardIsDrawnCentresIt) {
    Page page;
    page.resize(600, 400);
    auto* content = new QLabel(QStringLiteral("内容"));
    content->setFixedHeight(100);
    QivModalCard modal(300, outlined, {}, content, &page);
    content->setFixedHeight(160);
    test::settle();
    EXPECT_EQ(modal.cardRect(), QRect(150, (400 - 192) / 2, 300, 192));
    showAndGrab(page, QStringLiteral("design-kit-modal-card-regrown"));
    EXPECT_EQ(modal.cardRect().center().y(), page.rect().center().y());
}

}  // namespace
}  // namespace qiv
