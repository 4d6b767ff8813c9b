#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QWidget;

namespace qiv {

// What every list that lays out only its rows in sight shares: it makes a
// widget for each row in sight, keeps it while its key stays in sight (the
// keyboard's row wherever it is listed), retires the others and orders the
// keyboard through them. The screen keeps only its geometry: `layout` says
// which rows are in sight now, each as its key, its place in the list and
// its rectangle in the host. A key given twice is shown once, at its first
// place. No call out (`layout`, `make`, the callbacks, a widget hidden or
// moved, which can move the keyboard) is made while anything of the made
// widgets' map is held: a `place` asked for during one runs once this one is
// done. A widget that goes is hidden and leaves the host at once, and is
// deleted on the next turn, as its press may have led here. Main thread.
class QivRowsInSightEngine final {
public:
    struct Row {
        QString key;
        // In the list's order; Tab follows it.
        int index = 0;
        QRect geometry;
    };
    using Layout = std::function<std::vector<Row>()>;
    using Make = std::function<QWidget*(const Row& row, QWidget* parent)>;
    // Where a listed row stands now; none when its key is no longer listed.
    using Locate = std::function<std::optional<Row>(const QString& key)>;
    // The widget of a row that Tab stops at; null for none.
    using Focus = std::function<QWidget*(QWidget& widget)>;
    using Shown = std::function<void(QWidget& widget, const Row& row)>;

    QivRowsInSightEngine(QWidget& host, Layout layout, Make make);
    ~QivRowsInSightEngine();
    QivRowsInSightEngine(const QivRowsInSightEngine&) = delete;
    QivRowsInSightEngine& operator=(const QivRowsInSightEngine&) = delete;

    // Unset, the keyboard's row goes with the others when it leaves sight.
    void setLocate(Locate locate) { locate_ = std::move(locate); }
    // Unset, a row's widget is its stop when it takes Tab.
    void setFocusOf(Focus focus) { focus_ = std::move(focus); }
    // Called for each row placed, after its geometry.
    void setShown(Shown shown) { shown_ = std::move(shown); }
    // Takes the keyboard from a row that goes while holding it.
    void setKeyboardHome(QWidget* home) { home_ = home; }

    // Places again whenever what is in sight may change: `scroll` scrolls or
    // its viewport is resized, or the host moves or is resized.
    void follow(QAbstractScrollArea& scroll);
    // Makes, places and retires the widgets for what `layout` says is in sight.
    void place();
    // The row's widget, made now when it is not (from `layout`, to measure it).
    QWidget* obtain(const Row& row);
    QWidget* widget(const QString& key) const;
    int made() const { return int(made_.size()); }
    // The widgets made, in the list's order as last placed.
    std::vector<QWidget*> inOrder() const;
    // The same, with each one's place in the list.
    std::vector<std::pair<int, QWidget*>> indexed() const;
    bool placing() const { return placing_; }
    // Retires the made widgets `keep` says no to; `keep` is called on none of the map.
    void retireUnless(const std::function<bool(const QString& key, QWidget& widget)>& keep);
    void retireAll();
    void retire(const QString& key);
    static void retire(QWidget* widget);

private:
    struct Made {
        QWidget* widget = nullptr;
        int index = 0;
    };
    void placeOnce();

    QWidget& host_;
    Layout layout_;
    Make make_;
    Locate locate_;
    Focus focus_;
    Shown shown_;
    QWidget* home_ = nullptr;
    QPointer<QObject> follower_;
    std::map<QString, Made> made_;
    bool placing_ = false;
    bool again_ = false;
};

}  // namespace qiv
