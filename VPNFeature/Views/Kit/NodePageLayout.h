#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace qiv {

// Where the node pages put their cards. Side by side: the main card takes the
// width left beside the 320-wide side column, 20 apart, full height; the side
// column's cards lie at its top at their natural heights, 16 apart, but for
// a filling card, which takes the height the others leave. Stacked: one
// scrolling column of the main card at its minimum height, then the side
// cards at full width and natural heights.
struct NodePageLayout {
    struct Geometry {
        QRect main;
        std::vector<QRect> sideCards;
        // What the cards take together (the scrolled content when stacked).
        QSize content;
    };

    // `sideHeights` gives each side card's natural height at `sideWidth(...)`.
    static Geometry compute(QSize available, bool stacked, int stackedMainMinimumHeight,
                            const std::vector<int>& sideHeights, std::optional<std::size_t> fillingCard = {});
    static int sideWidth(int availableWidth, bool stacked);
};

// A grid of flexible columns (three, 12 apart, at least 10 wide each) whose
// rows are `cellHeight` high and 12 apart.
struct FlexibleGrid {
    int columns = 3;
    int spacing = 12;
    int minimumColumnWidth = 10;

    int columnWidth(int width) const;
    QRect cell(int index, int width, int cellHeight) const;
    int height(int count, int cellHeight) const;
};

// A card of a node page: its fill at `radius` on the card colour; the page
// frame gives it its shadow.
class NodePageCard : public QWidget {
    Q_OBJECT

public:
    explicit NodePageCard(double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

// The frame of a node page: a main card and a side column of cards laid out
// by NodePageLayout, each casting the card shadow under it. Stacked, the
// whole frame scrolls. The cards paint their own fills. A change of the
// stacked flag lays the same cards out again: nothing is rebuilt or
// reparented, so what the cards hold (texts, choices, focus) stays. Main
// thread.
class NodePageFrame : public QWidget {
    Q_OBJECT

public:
    NodePageFrame(bool stacked, int stackedMainMinimumHeight, QWidget* parent = nullptr);

    // Both take ownership; the main card has the page radius, side cards the
    // side radius. One side card may fill the column's height left over.
    void setMainCard(QWidget* card);
    void addSideCard(QWidget* card, bool fills = false);

    bool isStacked() const { return stacked_; }
    void setStacked(bool stacked);
    QWidget* mainCard() const { return main_; }
    const std::vector<QWidget*>& sideCards() const { return side_; }
    // Only in the stacked layout.
    QScrollArea* scrollArea() const { return stacked_ ? scroll_ : nullptr; }

    // Lays the cards out again, for a card whose natural height changed.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Content;

    void applyScrolling();

    bool stacked_;
    int stackedMainMinimumHeight_;
    QScrollArea* scroll_ = nullptr;
    Content* content_ = nullptr;
    QWidget* main_ = nullptr;
    std::vector<QWidget*> side_;
    std::optional<std::size_t> filling_;
};

}  // namespace qiv
