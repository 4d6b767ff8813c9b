#pragma once

class QWidget;

namespace qiv {

// Marks the widgets that hold the user in a task of ours until they close:
// modal cards and sheets over a page, and windows such as the login window.
// Whoever must not interrupt the user (the promotions) asks whether a marked
// widget is on screen. Main thread.
class QivModalLayer {
public:
    static void mark(QWidget& widget);
    static bool isMarked(const QWidget& widget);
    // A marked widget, or a dialog or popup window (a menu, a panel).
    static bool isLayer(const QWidget& widget);
    // A marked widget, a dialog or a popup (a menu, a panel) is on screen in one of the application's windows.
    static bool anyShown();
};

}  // namespace qiv
