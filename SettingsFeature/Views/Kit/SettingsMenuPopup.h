#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <functional>
#include <vector>

class QMenu;

namespace qiv {

// One entry of a settings pop-up menu.
struct SettingsMenuItem {
    QString title;
    bool checked = false;
    std::function<void()> action;
};

// The settings select's menu: one checkable item per entry, opened at the
// pointer with the first checked item under it (its top-left corner at the
// pointer when none is checked). Choosing an item runs its action once on
// the main thread; closing the menu otherwise runs nothing. It opens without
// a nested event loop: show returns at once with the open menu, which
// deletes itself when it closes. Every call builds a new menu.
namespace SettingsMenuPopup {

QMenu* show(const std::vector<SettingsMenuItem>& items, QPoint globalPosition);
// At the pointer.
QMenu* show(const std::vector<SettingsMenuItem>& items);

}  // namespace SettingsMenuPopup

}  // namespace qiv
