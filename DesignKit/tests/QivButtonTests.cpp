#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace qiv {
namespace {

// Full width at a height, or the label's own size; filled, on a gradient or
// bare; the pressed fade times the caller's dim; the whole frame clicks.
TEST(QivButtonTest, FramesFillsAndFades) {
    struct Row {
        const char* name;
        QivButtonStyle style;
    };
    const Row rows[] = {
        {"gradient",
         {QivTypography::button, QivColors::Text::onPrimary, 44, std::nullopt, QivGradients::primary(), 14, 0.85, 1,
          std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, false}},
        {"filled",
         {QivTypography::bodyMedium, QivColors::Text::brand, 40, QivColors::Status::danger, std::nullopt, 12, 0.8, 1,
          std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, false}},
        {"label",
         {QivTypography::body, QivColors::Brand::focus, std::nullopt, std::nullopt, std::nullopt, 0, 0.7, 1,
          std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, false}},
    };
    QWidget sheet;
    auto* column = new QVBoxLayout(&sheet);
    sheet.resize(320, 200);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* button = new QivButton(QStringLiteral("立即连接"), row.style, &sheet);
        column->addWidget(button, 0, row.style.isFullWidth() ? Qt::Alignment() : Qt::AlignLeft);
        EXPECT_EQ(button->text(), QStringLiteral("立即连接"));
        EXPECT_EQ(button->accessibleName(), QStringLiteral("立即连接"));
        const double textWidth = QFontMetricsF(row.style.text.font()).horizontalAdvance(button->text());
        if (row.style.isFullWidth()) {
            EXPECT_EQ(button->sizeHint(),
                      QSize(int(std::ceil(std::max(60.0, textWidth + 24))), int(*row.style.height)));
            EXPECT_EQ(button->minimumSizeHint().width(), 60);
            EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        } else {
            EXPECT_EQ(button->sizeHint(), QSize(int(std::ceil(textWidth)), int(std::ceil(row.style.text.lineHeight))));
            EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        }
    }
    const QImage grab = showAndGrab(sheet, QStringLiteral("qiv-button-frames"));
    ASSERT_FALSE(grab.isNull());
    auto buttons = sheet.findChildren<QivButton*>();
    ASSERT_EQ(buttons.size(), 3);
    const qreal ratio = grab.devicePixelRatio();
    const QPoint filledAt = buttons[1]->geometry().topLeft() + QPoint(14, buttons[1]->height() / 2);
    EXPECT_EQ(grab.pixelColor(int(filledAt.x() * ratio), int(filledAt.y() * ratio)).rgb(),
              QivColors::Status::danger.color().rgb());

    for (QivButton* button : buttons) {
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        EXPECT_EQ(button->drawnOpacity(), 1.0);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(button->drawnOpacity(), button->buttonStyle().pressedOpacity);
        button->setDimmedOpacity(0.5);
        EXPECT_DOUBLE_EQ(button->drawnOpacity(), button->buttonStyle().pressedOpacity * 0.5);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(clicks, 1) << "a corner of the frame clicks";
        EXPECT_EQ(button->drawnOpacity(), 0.5);
        button->setDimmedOpacity(1);
    }
    // Another style changes the frame.
    buttons[2]->setButtonStyle(rows[0].style);
    EXPECT_EQ(buttons[2]->height(), 44);
    EXPECT_EQ(buttons[2]->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// A padded frame: the text with room at the sides, the style's height (a
// bare link: the font's), stretching only when asked; a disabled one fades.
TEST(QivButtonTest, PaddedFrames) {
    struct Row {
        const char* name;
        QivButtonStyle style;
        QSizePolicy::Policy policy;
    };
    const Row rows[] = {
        {"outlined",
         {.text = QivTypography::labelMedium,
          .textColour = QivColors::Text::primary,
          .height = 36,
          .fill = QivColors::Background::page,
          .radius = 10,
          .pressedOpacity = 0.8,
          .disabledOpacity = 0.5,
          .outline = QivColors::Border::default_,
          .sidePadding = 16},
         QSizePolicy::Fixed},
        {"stretching",
         {.text = QivTypography::button,
          .textColour = QivColors::Text::onPrimary,
          .height = 44,
          .gradient = QivGradients::primary(),
          .radius = 14,
          .pressedOpacity = 0.85,
          .disabledOpacity = 0.5,
          .sidePadding = 20,
          .stretches = true},
         QSizePolicy::Expanding},
        {"link",
         {.text = QivTypography::labelMedium,
          .textColour = QivColors::Brand::focus,
          .pressedOpacity = 0.6,
          .sidePadding = 0},
         QSizePolicy::Fixed},
    };
    QWidget sheet;
    auto* column = new QVBoxLayout(&sheet);
    sheet.resize(320, 200);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* button = new QivButton(QStringLiteral("全部已读"), row.style, &sheet);
        column->addWidget(button, 0, row.policy == QSizePolicy::Expanding ? Qt::Alignment() : Qt::AlignLeft);
        const QFontMetricsF metrics(row.style.text.font());
        const double padding = *row.style.sidePadding;
        const double height = row.style.height ? *row.style.height : metrics.height();
        EXPECT_EQ(button->sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance(button->text()) + 2 * padding)),
                                            int(std::ceil(height))));
        EXPECT_EQ(button->sizePolicy().horizontalPolicy(), row.policy);
        if (row.style.stretches) EXPECT_EQ(button->minimumSizeHint().width(), int(2 * padding));
        button->setEnabled(false);
        EXPECT_EQ(button->drawnOpacity(), row.style.disabledOpacity);
        button->setEnabled(true);
    }
    EXPECT_FALSE(showAndGrab(sheet, QStringLiteral("qiv-button-padded")).isNull());
}

// The four looks every kit starts from.
TEST(QivButtonTest, Presets) {
    const QivButtonStyle primary = QivButtonStyle::primary(48);
    EXPECT_EQ(primary.text, QivTypography::button);
    EXPECT_EQ(primary.textColour, QivColors::Text::onPrimary);
    EXPECT_EQ(primary.height, 48);
    EXPECT_EQ(primary.gradient, QivGradients::primary());
    EXPECT_EQ(primary.fill, std::nullopt);
    EXPECT_EQ(primary.radius, 14);
    EXPECT_EQ(primary.opacity(true, true), 0.85);
    EXPECT_EQ(primary.opacity(false, false), 1);

    const QivButtonStyle secondary = QivButtonStyle::secondary(40);
    EXPECT_EQ(secondary.text, QivTypography::bodyMedium);
    EXPECT_EQ(secondary.textColour, QivColors::Text::brand);
    EXPECT_EQ(secondary.height, 40);
    EXPECT_EQ(secondary.fill, QivColors::Background::brandTint);
    EXPECT_EQ(secondary.radius, 12);
    EXPECT_EQ(secondary.opacity(true, true), 0.8);

    const QivButtonStyle danger = QivButtonStyle::danger(44);
    EXPECT_EQ(danger.text, QivTypography::button);
    EXPECT_EQ(danger.textColour, QivColors::Text::onPrimary);
    EXPECT_EQ(danger.fill, QivColors::Status::danger);
    EXPECT_EQ(danger.radius, 14);
    EXPECT_EQ(danger.opacity(true, true), 0.85);

    const QivButtonStyle link = QivButtonStyle::link(QivColors::Brand::focus);
    EXPECT_EQ(link.text, QivTypography::body);
    EXPECT_EQ(link.foreground(false), QivColors::Brand::focus);
    EXPECT_FALSE(link.height || link.fill || link.gradient || link.outline || link.shadow);
    EXPECT_EQ(link.opacity(true, true), 0.7);
    EXPECT_EQ(QivButtonStyle::link(QivColors::Text::danger, QivTypography::micro).text, QivTypography::micro);
    for (const QivButtonStyle& style : {primary, secondary, danger, link}) {
        EXPECT_FALSE(style.shapeTakesClicks);
        EXPECT_EQ(style.shadow, std::nullopt);
    }
}

// Only the capsule of a shape-clicking style takes clicks.
TEST(QivButtonTest, AShapeTakesClicksInsideItOnly) {
    QivButtonStyle style = QivButtonStyle::primary(46);
    style.radius = 23;
    style.shapeTakesClicks = true;
    QivButton button(QStringLiteral("开始"), style);
    button.resize(220, 46);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(110, 23));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(23, 1));
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace qiv
