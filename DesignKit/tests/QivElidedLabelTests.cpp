#include "CoreKit/BoundedText.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"

#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A row of a card as the devices page has one: a name that may be anything,
// then a button that must stay in reach.
struct ElidedLabelRow {
    QWidget row;
    QivElidedLabel* label;
    QPushButton* button;

    explicit ElidedLabelRow(const QString& text, Qt::TextElideMode mode = Qt::ElideRight) {
        auto* line = new QHBoxLayout(&row);
        line->setContentsMargins(8, 8, 8, 8);
        label = new QivElidedLabel(text, mode, &row);
        label->setFont(QivTypography::bodyMedium.font());
        line->addWidget(label);
        line->addStretch(1);
        button = new QPushButton(QStringLiteral("下线"), &row);
        line->addWidget(button);
    }
};

// Whatever the text, the row keeps the width it is given, the button stays in
// it, and the label is laid out once for each width it is shown at: repaints
// and the pointer passing over it lay out nothing more.
TEST(QivElidedLabel, AnyTextKeepsToItsPlaceAndIsLaidOutOncePerWidth) {
    int cut = 0;
    int index = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const QString name = boundText(hostile.text, nameBound).text;
        ElidedLabelRow line(name);
        EXPECT_EQ(line.label->minimumSizeHint().width(), 0);
        EXPECT_LE(line.row.minimumSizeHint().width(), 200) << "the name asks for no room it must have";
        line.row.resize(420, 48);
        line.row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
        showAndGrab(line.row, QStringLiteral("elided-label-hostile-") + QString::number(index++));
        EXPECT_EQ(line.row.width(), 420);
        EXPECT_LE(line.button->geometry().right(), 420 - 1);
        EXPECT_LE(line.label->geometry().right(), line.button->geometry().left());
        const int shown = line.label->layoutCount();
        EXPECT_LE(shown, 2) << "measured once, cut and laid out once";
        for (int i = 0; i < 3; ++i) line.label->repaint();
        QTest::mouseMove(line.label, QPoint(3, 3));
        QTest::mouseMove(line.label, QPoint(line.label->width() - 3, 3));
        EXPECT_EQ(line.label->layoutCount(), shown);
        // Whole where it fits, else cut to its place.
        const bool fits = line.label->sizeHint().width() <= line.label->width();
        EXPECT_EQ(line.label->shownText() == name, fits);
        if (!fits) ++cut;

        // Each new width: one more layout.
        const int before = line.label->width();
        line.row.resize(360, 48);
        QCoreApplication::processEvents();
        line.label->repaint();
        line.label->repaint();
        EXPECT_EQ(line.label->layoutCount(), shown + (line.label->width() != before ? 1 : 0));
    }
    EXPECT_GE(cut, 3) << "the long ones are cut";
}

// The tooltip holds the whole text when it is cut, as plain text whatever it
// holds; a text that fits has none.
TEST(QivElidedLabel, TheTooltipHoldsTheWholeCutTextAsPlainText) {
    const QString markup = QStringLiteral("<b>粗体</b><img src=\"x\"> &amp; ") + QString(300, QLatin1Char('W'));
    ElidedLabelRow cut(markup);
    cut.row.resize(300, 48);
    cut.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cut.row, test::patienceMs));
    QTextDocument shown;
    shown.setHtml(cut.label->toolTip());
    EXPECT_EQ(shown.toPlainText(), markup) << "every character of the text, none read as markup";

    ElidedLabelRow fits(QStringLiteral("我的电脑"));
    fits.row.resize(300, 48);
    fits.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fits.row, test::patienceMs));
    EXPECT_EQ(fits.label->shownText(), QStringLiteral("我的电脑"));
    EXPECT_TRUE(fits.label->toolTip().isEmpty());
}

// Cut at its start, the end (a last-active time) stays.
TEST(QivElidedLabel, CutAtItsStartKeepsTheEnd) {
    ElidedLabelRow line(QString(300, QLatin1Char('x')) + QStringLiteral(" · 5 分钟前"), Qt::ElideLeft);
    line.row.resize(300, 48);
    line.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
    EXPECT_TRUE(line.label->shownText().startsWith(QStringLiteral("…")));
    EXPECT_TRUE(line.label->shownText().endsWith(QStringLiteral(" · 5 分钟前")));
}

}  // namespace
}  // namespace qiv
