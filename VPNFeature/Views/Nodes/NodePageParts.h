#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
};

// The chips in a row, 8 apart; chips that do not fit go on to a further row
// rather than widening the card.
class NodePageChipBar final : public QWidget {
public:
    explicit NodePageChipBar(QWidget* parent = nullptr);

    static constexpr int spacing = 8;

    void setChips(std::vector<QAbstractButton*> chips);
    const std::vector<QAbstractButton*>& chips() const { return chips_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::pair<std::vector<QPoint>, int> positions(int width) const;
    void place();

    std::vector<QAbstractButton*> chips_;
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
