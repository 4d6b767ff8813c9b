#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Nodes/SegmentPicker.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetricsF>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <cmath>

namespace qiv::test {
namespace {

using SegmentPickerTestSegment = NodeListPresentation::Segment;

int segmentPickerTestButtonWidth(const char* title) {
    return int(std::ceil(QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(QString::fromUtf8(title)) +
                         2 * 14));
}

TEST(SegmentPickerTest, OneButtonPerSegmentInOrderWithTitleGeometryAndColours) {
    struct Case {
        const char* name;
        std::vector<SegmentPickerTestSegment> segments;
        SegmentPickerTestSegment selection;
        std::vector<const char*> titles;
        std::vector<const char*> objectNames;
    } cases[] = {
        {"all-chosen",
         {SegmentPickerTestSegment::All, SegmentPickerTestSegment::Inbound},
         SegmentPickerTestSegment::All,
         {"全部", "回国线路"},
         {"all", "inbound"}},
        {"inbound-chosen",
         {SegmentPickerTestSegment::All, SegmentPickerTestSegment::Inbound},
         SegmentPickerTestSegment::Inbound,
         {"全部", "回国线路"},
         {"all", "inbound"}},
        {"one-segment", {SegmentPickerTestSegment::All}, SegmentPickerTestSegment::All, {"全部"}, {"all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentPicker picker(c.segments, c.selection);
        const QImage shot =
            showAndGrab(picker, QStringLiteral("vpn-nodes-segment-picker-") + QString::fromLatin1(c.name));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(picker.objectName(), QStringLiteral("vpn.nodes.segments"));

        int x = 3;
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            QAbstractButton* button = picker.button(c.segments[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(c.titles[i]));
            EXPECT_EQ(button->objectName(), QString::fromLatin1(c.objectNames[i]));
            const bool chosen = c.segments[i] == c.selection;
            EXPECT_EQ(button->isChecked(), chosen);
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(c.titles[i]));
            EXPECT_EQ(bool(element->state().checked), chosen) << "the chosen one reads as selected";
            // Padded 3, 2 apart, 32 high, the title padded 14 on each side.
            EXPECT_EQ(button->geometry(), QRect(x, 3, segmentPickerTestButtonWidth(c.titles[i]), 32));
            x += button->width() + 2;

            // A corner stays muted; inside the button, the card colour only when chosen.
            const QPoint inside = button->geometry().topLeft() + QPoint(button->width() / 2, 4);
            const QColor fill = shot.pixelColor(inside * shot.devicePixelRatio());
            EXPECT_EQ(fill, (chosen ? QivColors::Background::card : QivColors::Background::muted).color())
                << c.titles[i];
        }
        EXPECT_EQ(picker.size(), QSize(x - 2 + 3, 38));
        if (c.segments.size() == 1) EXPECT_EQ(picker.button(SegmentPickerTestSegment::Inbound), nullptr);
    }
}

TEST(SegmentPickerTest, APressChoosesItsSegmentAndAnnouncesOnlyAChange) {
    SegmentPicker picker({SegmentPickerTestSegment::All, SegmentPickerTestSegment::Inbound},
                         SegmentPickerTestSegment::All);
    ASSERT_FALSE(showAndGrab(picker, QStringLiteral("vpn-nodes-segment-picker-before-press")).isNull());
    QSignalSpy spy(&picker, &SegmentPicker::selectionChanged);

    QTest::mouseClick(picker.button(SegmentPickerTestSegment::Inbound), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<SegmentPickerTestSegment>(), SegmentPickerTestSegment::Inbound);
    EXPECT_EQ(picker.selection(), SegmentPickerTestSegment::Inbound);
    EXPECT_TRUE(picker.button(SegmentPickerTestSegment::Inbound)->isChecked());
    EXPECT_FALSE(picker.button(SegmentPickerTestSegment::All)->isChecked());
    showAndGrab(picker, QStringLiteral("vpn-nodes-segment-picker-after-press"));

    // The chosen segment again: it stays chosen, nothing is announced.
    QTest::mouseClick(picker.button(SegmentPickerTestSegment::Inbound), Qt::LeftButton);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_TRUE(picker.button(SegmentPickerTestSegment::Inbound)->isChecked());

    // The page sets its segment back: shown, not announced.
    picker.setSelection(SegmentPickerTestSegment::All);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_TRUE(picker.button(SegmentPickerTestSegment::All)->isChecked());
    EXPECT_FALSE(picker.button(SegmentPickerTestSegment::Inbound)->isChecked());

    // New segments rebuild the buttons and keep the selection.
    picker.setSegments({SegmentPickerTestSegment::All});
    EXPECT_EQ(picker.button(SegmentPickerTestSegment::Inbound), nullptr);
    EXPECT_TRUE(picker.button(SegmentPickerTestSegment::All)->isChecked());
}

}  // namespace
}  // namespace qiv::test
