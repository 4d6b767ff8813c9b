#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QScrollArea;
class QWindow;

namespace qiv {

class BrowserSession;
class BrowserTabItem;

// The top band of a browser window: one tab per tab of the session's group,
// in the group's order, then the new-tab button, and in the incognito window
// the badge at the trailing end. A view over the session: it keeps only the
// hovered tab and the tab being dragged, and every action is one session
// call. Tabs share the width by the pure `widths` rule; once at their minimum
// the row scrolls sideways. A click selects, the close button or a middle
// click closes, dragging a tab over another moves it there, and a secondary
// click opens the tab's menu. In a window of its own (`dragsWindow`) a press
// on the strip's empty part moves the window and a double click maximises it.
// The session and palette must outlive it.
class BrowserTabStrip : public QWidget {
    Q_OBJECT

public:
    struct Widths {
        double active = 0;
        double other = 0;

        bool operator==(const Widths&) const = default;
    };

    // Full widths while the tabs fit `available`; else both shrink in
    // proportion, rounded down, never below the minimum.
    static Widths widths(int count, double available);
    // The width the tabs may take in a strip `stripWidth` wide.
    static double availableWidth(double stripWidth, double leadingInset, BrowserScope scope);

    static constexpr double minimumTabWidth = 96;
    // Room kept for the incognito badge at the trailing end.
    static constexpr double badgeReserve = 88;

    BrowserTabStrip(BrowserSession& session, double leadingInset, bool dragsWindow, const BrowserPalette& palette,
                    QWidget* parent = nullptr);
    ~BrowserTabStrip() override;

    // In display order.
    std::vector<BrowserTabItem*> tabItems() const;
    BrowserTabItem* tabItem(const std::string& tabID) const;
    QAbstractButton* newTabButton() const { return newTab_; }
    // Null in the normal scope.
    QWidget* badge() const { return badge_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const std::optional<std::string>& hovered() const { return hovered_; }
    const std::optional<std::string>& draggingID() const { return draggingID_; }

    // The menu of one tab, built as it is at this moment.
    std::unique_ptr<QMenu> contextMenu(const std::string& tabID);

    // How a press on the empty strip moves the window; the window system's
    // move unless replaced.
    std::function<bool(QWindow&)> startSystemMove;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    void place();
    void hover(const std::string& tabID, bool entered);
    void dragMoved(QPoint global);
    void showContextMenu(const std::string& tabID, QPoint global);

    BrowserSession& session_;
    const double leadingInset_;
    const bool dragsWindow_;
    const BrowserPalette& palette_;
    QScrollArea* scroll_;
    QWidget* row_;
    QAbstractButton* newTab_;
    QWidget* badge_ = nullptr;
    std::map<std::string, BrowserTabItem*> items_;
    std::vector<std::string> order_;
    std::optional<std::string> hovered_;
    std::optional<std::string> draggingID_;
    // The tab the dragged one is over, so a move happens once per tab entered.
    std::optional<std::string> dragOver_;
};

}  // namespace qiv
