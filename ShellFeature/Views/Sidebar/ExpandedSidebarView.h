#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

#include <vector>

class QLabel;

namespace qiv {

class ShellState;
class SidebarNavRow;
class SidebarUserRow;

// The sidebar while expanded, in its 232-point column: the brand header with
// the version line, one row per destination, the account row at the foot.
// Rows select their destination and the account row opens the account page
// through the state; draws from the state first, then follows `changed`.
// Main thread.
class ExpandedSidebarView : public WindowDragArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 232;

    ExpandedSidebarView(ShellState& state, QString appVersion, QWidget* parent = nullptr);

    // "Linux · v" and the version.
    static QString versionLine(const QString& appVersion);

    const std::vector<SidebarNavRow*>& rows() const { return rows_; }
    SidebarUserRow* userRow() const { return userRow_; }
    QLabel* productName() const { return productName_; }
    QLabel* version() const { return version_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    ShellState& state_;
    QWidget* logo_;
    QLabel* productName_;
    QLabel* version_;
    std::vector<SidebarNavRow*> rows_;
    SidebarUserRow* userRow_;
};

}  // namespace qiv
