#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "TestSupport/HostileTexts.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qiv {
namespace {

void measuredRowsTestSettle() {
    for (int turn = 0; turn < 6; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A row as high as its number says, known to the column only once made: 30
// to 120, in a repeating run.
int measuredRowsTestHeight(int index) {
    return 30 + (index * 37) % 91;
}

class MeasuredRowsTestRow final : public QPushButton {
public:
    MeasuredRowsTestRow(int index, QWidget* parent) : QPushButton(QString::number(index), parent), index(index) {}
    int heightForWidth(int) const override { return measuredRowsTestHeight(index); }
    bool hasHeightForWidth() const override { return true; }

    const int index;
};

// A column of `count` rows under a header in a 300 × 250 scroll area.
struct MeasuredRowsTestHost {
    QScrollArea area;
    QivMeasuredRowsInSight* rows = nullptr;

    MeasuredRowsTestHost(int count, QivMeasuredRowsInSight::Height height = {}) {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* header = new QWidget;
        header->setFixedHeight(100);
        stack->addWidget(header);
        rows = new QivMeasuredRowsInSight(
            count, 40, [](int index, QWidget* parent) { return new MeasuredRowsTestRow(index, parent); },
            std::move(height));
        rows->setSpacing(4);
        stack->addWidget(rows);
        stack->addStretch(1);
        // One width for every count: the bar takes its room from the start.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(300, 250);
        area.show();
        measuredRowsTestSettle();
    }
    QScrollBar& bar() { return *area.verticalScrollBar(); }
    QRect inView(int index) {
        QWidget* row = rows->widget(index);
        return row ? QRect(row->mapTo(area.viewport(), QPoint()), row->size()) : QRect();
    }
};

// Five rows and five thousand: as many made and measured for the same view,
// when opened, scrolled and resized; each made row stands where the rows
// above it end, as high as it measured.
TEST(QivMeasuredRowsInSight, MakesAndMeasuresOnlyTheRowsInSight) {
    struct Seen {
        int made = 0;
        int measured = 0;
    };
    std::vector<Seen> opened;
    std::vector<Seen> resized;
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        MeasuredRowsTestHost host(count.records);
        QivMeasuredRowsInSight& rows = *host.rows;
        ASSERT_EQ(rows.count(), count.records);
        // Under the header the view shows rows 0 to 2 (30, 67 and 104 high), and one more.
        EXPECT_EQ(rows.made(), 4);
        opened.push_back({rows.made(), rows.measured()});
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(rows.widget(i), nullptr) << i;
            EXPECT_EQ(rows.widget(i)->geometry(), rows.rowRect(i)) << i;
            EXPECT_EQ(rows.widget(i)->height(), measuredRowsTestHeight(i)) << i;
        }

        // Scrolled to the end: the last row ends at the view's bottom.
        for (int pass = 0; pass < 4; ++pass) {
            host.bar().setValue(host.bar().maximum());
            measuredRowsTestSettle();
        }
        const int last = count.records - 1;
        ASSERT_NE(rows.widget(last), nullptr);
        EXPECT_EQ(host.inView(last).bottom(), host.area.viewport()->height() - 1);
        EXPECT_LE(rows.made(), 250 / 30 + 3);
        if (count.records > 100) EXPECT_EQ(rows.widget(0), nullptr) << "a row scrolled away goes";

        host.bar().setValue(0);
        measuredRowsTestSettle();
        host.area.resize(360, 250);
        measuredRowsTestSettle();
        resized.push_back({rows.made(), rows.measured()});
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].made, opened[1].made);
    EXPECT_EQ(opened[0].measured, opened[1].measured);
    EXPECT_EQ(resized[0].made, resized[1].made);
}

// Rows whose height is known without a layout are never measured; a row
// measured above the one at the top edge keeps that row where it stood.
TEST(QivMeasuredRowsInSight, KnownHeightsAndTheRowAtTheTopStay) {
    MeasuredRowsTestHost known(5000, [](int, int) -> std::optional<int> { return 45; });
    EXPECT_EQ(known.rows->measured(), 0);
    EXPECT_EQ(known.rows->columnHeight(), 5000 * 45 + 4999 * 4);
    known.bar().setValue(known.bar().maximum());
    measuredRowsTestSettle();
    EXPECT_EQ(known.rows->measured(), 0);
    ASSERT_NE(known.rows->widget(4999), nullptr);

    MeasuredRowsTestHost jumped(5000);
    // Straight into the middle, where nothing above is measured, then up in
    // steps: each row in sight moves down by the step, however the rows
    // measured above it turned out.
    jumped.bar().setValue(jumped.bar().maximum() / 2);
    measuredRowsTestSettle();
    const int measuredAtFirst = jumped.rows->measured();
    for (int step = 0; step < 60; ++step) {
        int row = -1;
        for (int i = 0; i < 5000 && row < 0; ++i)
            if (jumped.rows->widget(i) && jumped.inView(i).top() >= 0) row = i;
        ASSERT_GE(row, 0) << step;
        const int before = jumped.inView(row).top();
        jumped.bar().setValue(jumped.bar().value() - 10);
        measuredRowsTestSettle();
        ASSERT_NE(jumped.rows->widget(row), nullptr) << step;
        EXPECT_EQ(jumped.inView(row).top(), before + 10) << step;
    }
    EXPECT_GT(jumped.rows->measured(), measuredAtFirst) << "rows above were measured on the way";

    // A row far away scrolled to is made in sight.
    QWidget* far = jumped.rows->scrollTo(4321);
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(jumped.area.viewport()->rect().contains(jumped.inView(4321)));
}

}  // namespace
}  // namespace qiv
