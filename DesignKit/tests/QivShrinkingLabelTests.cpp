#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivShrinkingLabel.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

namespace qiv {
namespace {

double qivShrinkingLabelTestWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The number style is 15 pixels: 70 % of it is 10.5, so 11 whole pixels.
TEST(QivShrinkingLabelTest, ShrinksDownToSeventyPercentBeforeCutting) {
    const QFont full = QivTypography::number.font();
    ASSERT_EQ(full.pixelSize(), 15);
    const QString text = QStringLiteral("1234567890ms");
    const double natural = qivShrinkingLabelTestWidth(full, text);
    struct Case {
        const char* name;
        double widthShare;  // of the text's natural width
        bool shrinks;
        bool cut;
    } cases[] = {
        {"room to spare", 1.2, false, false},
        {"exactly wide enough", 1.0, false, false},
        {"a little short", 0.85, true, false},
        {"short to the floor", 0.75, true, false},
        {"shorter than the floor allows", 0.5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = int(std::ceil(natural * c.widthShare));
        const QivShrinkingLabel::Fit fit = QivShrinkingLabel::fit(full, text, width);
        EXPECT_EQ(fit.font.pixelSize() < 15, c.shrinks);
        EXPECT_GE(fit.font.pixelSize(), 11);
        EXPECT_EQ(fit.font.weight(), full.weight());
        EXPECT_EQ(fit.text != text, c.cut);
        if (c.cut) {
            EXPECT_EQ(fit.font.pixelSize(), 11);
            EXPECT_TRUE(fit.text.endsWith(QChar(0x2026)));
        }
        EXPECT_LE(qivShrinkingLabelTestWidth(fit.font, fit.text), width);
        // The largest size that fits: one pixel more would not.
        if (c.shrinks && !c.cut) {
            QFont larger = fit.font;
            larger.setPixelSize(fit.font.pixelSize() + 1);
            EXPECT_GT(qivShrinkingLabelTestWidth(larger, text), width);
        }
    }
}

TEST(QivShrinkingLabelTest, AnotherScaleAndPointSizedFonts) {
    QFont points = QivTypography::number.font();
    points.setPointSizeF(20);
    const QString text = QStringLiteral("a rather long value");
    const QivShrinkingLabel::Fit fit = QivShrinkingLabel::fit(points, text, 60, 0.5);
    EXPECT_DOUBLE_EQ(fit.font.pointSizeF(), 10);
    EXPECT_TRUE(fit.text.endsWith(QChar(0x2026)));
}

TEST(QivShrinkingLabelTest, DrawsWhatFitsItsWidthInAWindow) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(8, 8, 8, 8);
    const QString text = QStringLiteral("987654321 Mbps");
    std::vector<QivShrinkingLabel*> labels;
    for (const int width : {200, 110, 60}) {
        auto* label = new QivShrinkingLabel(text, &row);
        qivTextStyle(*label, QivTypography::number);
        qivForeground(*label, QivColors::Text::primary);
        label->setFixedWidth(width);
        layout->addWidget(label);
        labels.push_back(label);
    }
    EXPECT_FALSE(showAndGrab(row, QStringLiteral("shrinking-label")).isNull());
    for (QivShrinkingLabel* label : labels) {
        SCOPED_TRACE(label->width());
        EXPECT_EQ(label->text(), text);
        const QivShrinkingLabel::Fit shown = label->shown();
        const QivShrinkingLabel::Fit expected =
            QivShrinkingLabel::fit(label->font(), text, label->contentsRect().width());
        EXPECT_EQ(shown.font, expected.font);
        EXPECT_EQ(shown.text, expected.text);
        EXPECT_EQ(label->minimumSizeHint().width(), 0);
    }
    EXPECT_EQ(labels[0]->shown().font.pixelSize(), 15);
    EXPECT_EQ(labels[0]->shown().text, text);
    EXPECT_LT(labels[1]->shown().font.pixelSize(), 15);
    EXPECT_EQ(labels[2]->shown().font.pixelSize(), 11);
    EXPECT_NE(labels[2]->shown().text, text);
}

}  // namespace
}  // namespace qiv
