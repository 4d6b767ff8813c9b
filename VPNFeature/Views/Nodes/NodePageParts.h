#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Views/QivRowsInSightEngine.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QPainter;

namespace qiv {

class QivButton;

// The parts the node pages share: the back link, the header's ground, a
// filter chip and the row of them, the grey cells shown while loading, the
// failure notice with its retry button.

// The keyboard focus of a node-page control: a half-strong brand ring just
// inside its edge, unlike the full one of a chosen item.
void paintNodePageFocusRing(QPainter& painter, const QRectF& bounds, double radius);
// A line drawn inside the edge of a rounded shape.
void paintNodePageInnerBorder(QPainter& painter, const QRectF& bounds, double radius, QivColorToken colour,
                              double width);

// "‹ 返回…": the whole label takes the click.
class NodePageBackButton final : public QAbstractButton {
public:
    NodePageBackButton(const QString& text, QWidget* parent = nullptr);

    static constexpr int chevronSize = 11;
    static constexpr int gap = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The ground of a page's header: the page colour, radius 18, padding 16.
class NodePageHeader final : public QWidget {
public:
    explicit NodePageHeader(QWidget* parent = nullptr);

    static constexpr double padding = 16;
    static constexpr double radius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One filter chip: its title on a capsule, the brand gradient while chosen.
// Checked while chosen, which is also what it reports; only the page changes
// the choice. Only the capsule takes clicks.
class NodePageChip final : public QAbstractButton {
public:
    NodePageChip(const QString& title, QWidget* parent = nullptr);

    static constexpr double height = 30;
    static constexpr double padding = 14;
    // A title wider than this is cut with "…".
    static constexpr double maximumTitleWidth = 240;

    // The width of a chip of this title, without making one.
    static int widthFor(const QString& title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
};

// Chips in a row, `spacing` apart; chips that do not fit go on to a further
// row rather than widening the card, at most `shownRows` rows high: further
// rows scroll in it, and only the chips of the rows in sight
// (and one row beyond each edge, so the keyboard can move on) are made, so a
// list of thousands costs its titles' widths, not their widgets. A chip
// kept in sight stays; the one holding the keyboard stays wherever it is
// (QivRowsInSightEngine).
class NodePageChipRows final : public QScrollArea {
public:
    struct Chip {
        QString id;
        QString title;

        bool operator==(const Chip&) const = default;
    };
    using Make = std::function<QAbstractButton*(const Chip&, QWidget* parent)>;

    explicit NodePageChipRows(Make make, QWidget* parent = nullptr);

    static constexpr int shownRows = 3;
    static constexpr int spacing = 8;

    // A chip whose title changed is made anew. Titles are bounded as names; a
    // repeated id keeps its first chip.
    void setChips(std::vector<Chip> chips);
    int count() const { return int(chips_.size()); }
    // The chips made now (those in sight), in order.
    std::vector<QAbstractButton*> made() const;
    QAbstractButton* chip(const QString& id) const;
    // How many rows the chips take at the viewport's width.
    int rows() const { return int(rowStarts_.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void flow(int width);
    void place();
    std::vector<QivRowsInSightEngine::Row> inSight();
    QRect chipRect(std::size_t index) const;
    static int rowsHeight(int rows);

    Make make_;
    std::vector<Chip> chips_;
    std::vector<int> widths_;
    // At `flowWidth_`: each chip's place, and the first chip of each row.
    std::vector<QPoint> at_;
    std::vector<int> rowStarts_;
    int flowWidth_ = -1;
    QWidget* column_;
    QivRowsInSightEngine engine_;
};

// Grey cells in the flexible grid where the items will be.
class NodePagePlaceholderGrid final : public QWidget {
public:
    NodePagePlaceholderGrid(int count, int cellHeight, QWidget* parent = nullptr);

    static constexpr double radius = 14;

    int count() const { return count_; }
    QRect cell(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int cellHeight_;
};

// Why the list could not load, centred, and "重试" below it.
class NodePageFailurePane final : public QWidget {
public:
    explicit NodePageFailurePane(QWidget* parent = nullptr);

    static constexpr double spacing = 12;
    static constexpr int retryWidth = 120;
    static constexpr double retryHeight = 38;

    QLabel* message() const { return message_; }
    QivButton* retry() const { return retry_; }

private:
    QLabel* message_;
    QivButton* retry_;
};

}  // namespace qiv
