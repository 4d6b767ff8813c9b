#pragma once

#include "ShellFeature/Views/Content/ShellPageBuilder.h"

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

namespace qiv {

class CollapsedSidebarView;
class ExpandedSidebarView;
class ShellContentView;
class ShellModalScope;
class ShellState;
class TitleBarView;

// The main window's root view: the sidebar (expanded 232 or collapsed 76
// points) with a 1-point divider on the left, and a column with the title bar
// over the page content; the modal scope lays the active window-modal layer
// over all of it. Its width is the shell state's window width, so the sidebar
// follows the window. Draws from the state first, then follows `changed`.
// Main thread.
class MainShellView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{900, 600};
    static constexpr int dividerWidth = 1;

    // `state` must outlive the view.
    MainShellView(ShellState& state, QString appVersion, ShellPageBuilder pageBuilder = {}, QWidget* parent = nullptr);

    // The sidebar shown now.
    QWidget* sidebar() const;
    QWidget* divider() const { return divider_; }
    QWidget* column() const { return column_; }
    TitleBarView* titleBar() const { return titleBar_; }
    ShellContentView* content() const { return content_; }
    ShellModalScope* modalScope() const { return scope_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    ShellState& state_;
    ExpandedSidebarView* expanded_;
    CollapsedSidebarView* collapsed_;
    QWidget* divider_;
    QWidget* column_;
    TitleBarView* titleBar_;
    ShellContentView* content_;
    ShellModalScope* scope_;
};

}  // namespace qiv
