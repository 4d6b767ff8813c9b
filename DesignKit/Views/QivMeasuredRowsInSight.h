#pragma once

#include "DesignKit/Views/QivRowsInSightEngine.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

// `count` rows of differing heights standing one under the other (`spacing`
// apart) in a column inside the nearest scroll area that holds it. A row's
// widget is made only while its row is in sight of that scroll area's
// viewport (and one row beyond each edge, so the keyboard can move on) and
// goes when it scrolls away, so opening, scrolling and resizing cost the same
// for five rows as for thousands, and a long list holds its rows' data, not
// their widgets. A row's height comes from `height` when it knows it without
// a layout (a closed row, say); else the row is measured as its widget is
// made, and until then counts as the mean of the rows measured so far (or
// `estimate`); a row shown whose content grows or shrinks is measured again.
// Rows measured above the one at the viewport's top edge keep that row where
// it stands. The widget holding the keyboard stays wherever it is; Tab goes
// from row to row in the list's order. A widget that goes is hidden and
// leaves the column at once, and is deleted on the next turn, as its press
// may have led here (QivRowsInSightEngine). Main thread.
class QivMeasuredRowsInSight final : public QWidget {
    Q_OBJECT

public:
    using Make = std::function<QWidget*(int index, QWidget* parent)>;
    // A row's height at a width, when known without laying the row out.
    using Height = std::function<std::optional<int>(int index, int width)>;

    QivMeasuredRowsInSight(int count, int estimate, Make make, Height height = {}, QWidget* parent = nullptr);

    // The widget of a row that Tab stops at (null for none); the row itself unless set.
    using Focus = std::function<QWidget*(QWidget& row)>;

    void setSpacing(int spacing);
    void setFocusOf(Focus focus);
    int count() const { return count_; }
    int spacing() const { return spacing_; }
    // The widget of a row while it is made, else null.
    QWidget* widget(int index) const;
    int made() const { return engine_.made(); }
    // How many rows were laid out to be measured since the column was made.
    int measured() const { return measured_; }
    // Where a row stands in the column, as far as it is known now.
    QRect rowRect(int index) const;
    // The column's height: measured rows as they are, the others as estimated.
    int columnHeight() const;
    // Makes, places and drops the widgets for what the scroll area shows now.
    void place();
    // Scrolls the scroll area until the row is in sight, and returns its widget.
    QWidget* scrollTo(int index);

    QSize sizeHint() const override { return {0, columnHeight()}; }
    QSize minimumSizeHint() const override { return {0, columnHeight()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void remeasure();
    std::vector<QivRowsInSightEngine::Row> inSight();
    int measure(int index, QWidget& row) const;
    void measureShownAgain();
    int heightOf(int index) const;
    int guess() const;
    void follow();

    int count_;
    int estimate_;
    Make make_;
    Height height_;
    int spacing_ = 0;
    QPointer<QAbstractScrollArea> scroll_;
    // At `measuredWidth_`; -1 where not known yet.
    std::vector<int> heights_;
    int measuredWidth_ = -1;
    long long measuredSum_ = 0;
    int measuredRows_ = 0;
    int measured_ = 0;
    // The row at the viewport's top edge as the last placing found it, and where it stood then.
    int anchor_ = -1;
    int anchorTop_ = 0;
    QivRowsInSightEngine engine_;
};

}  // namespace qiv
