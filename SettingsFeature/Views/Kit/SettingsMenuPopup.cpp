#include "SettingsFeature/Views/Kit/SettingsMenuPopup.h"

#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

namespace qiv {

QMenu* SettingsMenuPopup::show(const std::vector<SettingsMenuItem>& items, QPoint globalPosition) {
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("settingsMenuPopup"));
    QAction* under = nullptr;
    for (const SettingsMenuItem& item : items) {
        QAction* entry = menu->addAction(item.title);
        entry->setCheckable(true);
        entry->setChecked(item.checked);
        if (item.checked && !under) under = entry;
        QObject::connect(entry, &QAction::triggered, menu, [action = item.action] {
            if (action) action();
        });
    }
    // QMenu places `under` at the position, as the design's menu does.
    menu->popup(globalPosition, under);
    return menu;
}

QMenu* SettingsMenuPopup::show(const std::vector<SettingsMenuItem>& items) {
    return show(items, QCursor::pos());
}

}  // namespace qiv
