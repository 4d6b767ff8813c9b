#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

#include <vector>

namespace qiv {

class CollapsedAvatarButton;
class CollapsedSidebarNavButton;
class ShellState;

// The sidebar while collapsed, a 76-point icon strip: the brand logo, one
// button per destination, the avatar at the foot, all centred. Draws from the
// state first, then follows `changed`. Main thread.
class CollapsedSidebarView : public WindowDragArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 76;

    explicit CollapsedSidebarView(ShellState& state, QWidget* parent = nullptr);

    const std::vector<CollapsedSidebarNavButton*>& buttons() const { return buttons_; }
    CollapsedAvatarButton* avatar() const { return avatar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    ShellState& state_;
    QWidget* logo_;
    std::vector<CollapsedSidebarNavButton*> buttons_;
    CollapsedAvatarButton* avatar_;
};

}  // namespace qiv
