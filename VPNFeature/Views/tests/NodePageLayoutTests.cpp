#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(NodePageLayoutTest, WideAndStackedGeometry) {
    struct Case {
        const char* name;
        QSize available;
        bool stacked;
        std::vector<int> sideHeights;
        QRect main;
        std::vector<QRect> side;
        QSize content;
        std::optional<std::size_t> filling;
    } cases[] = {
        {"wide", {1000, 700}, false, {200, 150}, {0, 0, 660, 700}, {{680, 0, 320, 200}, {680, 216, 320, 150}},
         {1000, 700}, {}},
        // A hidden card takes no room and no spacing.
        {"wide-hidden-card", {1000, 700}, false, {200, 0, 150}, {0, 0, 660, 700},
         {{680, 0, 320, 200}, {680, 200, 320, 0}, {680, 216, 320, 150}}, {1000, 700}, {}},
        // Side cards taller than the page make the content taller than it.
        {"wide-overflow", {1000, 300}, false, {200, 150}, {0, 0, 660, 300}, {{680, 0, 320, 200}, {680, 216, 320, 150}},
         {1000, 366}, {}},
        {"too-narrow", {300, 500}, false, {100}, {0, 0, 0, 500}, {{20, 0, 320, 100}}, {300, 500}, {}},
        {"stacked", {700, 400}, true, {200, 150}, {0, 0, 700, 520}, {{0, 540, 700, 200}, {0, 756, 700, 150}},
         {700, 906}, {}},
        {"stacked-no-side", {700, 400}, true, {}, {0, 0, 700, 520}, {}, {700, 520}, {}},
        // A filling card takes the height the column leaves, never less than its own.
        {"wide-filling", {1000, 700}, false, {154, 100}, {0, 0, 660, 700}, {{680, 0, 320, 154}, {680, 170, 320, 530}},
         {1000, 700}, 1},
        {"wide-filling-first", {1000, 700}, false, {100, 154}, {0, 0, 660, 700},
         {{680, 0, 320, 530}, {680, 546, 320, 154}}, {1000, 700}, 0},
        {"wide-filling-overflow", {1000, 300}, false, {154, 200}, {0, 0, 660, 300},
         {{680, 0, 320, 154}, {680, 170, 320, 200}}, {1000, 370}, 1},
        {"stacked-filling", {700, 400}, true, {154, 250}, {0, 0, 700, 520}, {{0, 540, 700, 154}, {0, 710, 700, 250}},
         {700, 960}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometry = NodePageLayout::compute(c.available, c.stacked, 520, c.sideHeights, c.filling);
        EXPECT_EQ(geometry.main, c.main);
        EXPECT_EQ(geometry.sideCards, c.side);
        EXPECT_EQ(geometry.content, c.content);
    }
}

TEST(FlexibleGridTest, ThreeColumnsTwelveApart) {
    const FlexibleGrid grid;
    EXPECT_EQ(grid.columnWidth(600), 192);
    EXPECT_EQ(grid.cell(0, 600, 84), QRect(0, 0, 192, 84));
    EXPECT_EQ(grid.cell(2, 600, 84), QRect(408, 0, 192, 84));
    EXPECT_EQ(grid.cell(4, 600, 84), QRect(204, 96, 192, 84));
    // Columns keep their minimum width when there is no room.
    EXPECT_EQ(grid.columnWidth(20), 10);
    EXPECT_EQ(grid.height(0, 84), 0);
    EXPECT_EQ(grid.height(3, 84), 84);
    EXPECT_EQ(grid.height(4, 84), 180);
    EXPECT_EQ(grid.height(9, 72), 240);
}

class NodePageLayoutTestCard final : public QWidget {
public:
    explicit NodePageLayoutTestCard(int height) : height_(height) {}
    QSize sizeHint() const override { return {100, height_}; }
    void setNaturalHeight(int height) {
        height_ = height;
        updateGeometry();
    }

private:
    int height_;
};

TEST(NodePageFrameTest, PlacesTheCardsAndFollowsAGrowingSideCard) {
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "wide");
        NodePageFrame frame(stacked, 560);
        auto* main = new QWidget;
        auto* first = new NodePageLayoutTestCard(120);
        auto* second = new NodePageLayoutTestCard(80);
        frame.setMainCard(main);
        frame.addSideCard(first);
        frame.addSideCard(second);
        frame.resize(stacked ? 640 : 1000, 600);
        const QImage shot = showAndGrab(frame, stacked ? QStringLiteral("vpn-node-page-frame-stacked")
                                                       : QStringLiteral("vpn-node-page-frame-wide"));
        ASSERT_FALSE(shot.isNull());
        if (stacked) {
            ASSERT_NE(frame.scrollArea(), nullptr);
            const int width = frame.scrollArea()->viewport()->width();
            EXPECT_EQ(main->geometry(), QRect(0, 0, width, 560));
            EXPECT_EQ(first->geometry(), QRect(0, 580, width, 120));
            EXPECT_EQ(second->geometry(), QRect(0, 716, width, 80));
            EXPECT_GT(frame.scrollArea()->verticalScrollBar()->maximum(), 0) << "the whole page scrolls";
        } else {
            EXPECT_EQ(frame.scrollArea(), nullptr);
            EXPECT_EQ(main->geometry(), QRect(0, 0, 660, 600));
            EXPECT_EQ(first->geometry(), QRect(680, 0, 320, 120));
            EXPECT_EQ(second->geometry(), QRect(680, 136, 320, 80));
        }
        first->setNaturalHeight(200);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(first->height(), 200);
        EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 16);
    }
}

}  // namespace
}  // namespace qiv
