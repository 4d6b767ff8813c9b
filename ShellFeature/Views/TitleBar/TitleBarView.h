#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

#include <QtCore/QPointer>

class QAbstractButton;
class QLabel;
class QMenu;

namespace qiv {

class GlobalSearchField;
class ShellState;

// The bar over the page, 42 points high: the sidebar toggle, the page title
// with a link to its parent page, and the global search field on every
// destination but the browser (made afresh each time it appears); at the
// trailing end the application's menus where the desktop shows no menu bar.
// Its empty parts move the window. Draws from the state first, then follows
// `changed`. Main thread.
class TitleBarView : public WindowDragArea {
    Q_OBJECT

public:
    static inline const QString separator = QStringLiteral("  /  ");

    explicit TitleBarView(ShellState& state, QWidget* parent = nullptr);

    // Adds a menu button for `menu` at the trailing end (for desktops without a menu bar).
    void setCommandMenu(QMenu* menu);

    QAbstractButton* toggle() const { return toggle_; }
    // The parent page's link, hidden on single-part titles.
    QAbstractButton* parentLink() const { return link_; }
    QLabel* separatorLabel() const { return separator_; }
    QLabel* titleLabel() const { return title_; }
    // The search field while shown, else nullptr.
    GlobalSearchField* searchField() const;
    QAbstractButton* menuButton() const { return menuButton_; }

private:
    void follow();

    ShellState& state_;
    QAbstractButton* toggle_;
    QAbstractButton* link_;
    QLabel* separator_;
    QLabel* title_;
    QPointer<QWidget> search_;
    QAbstractButton* menuButton_ = nullptr;
};

}  // namespace qiv
