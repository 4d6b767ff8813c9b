#include "VPNFeature/Views/Kit/DialogKeys.h"

#include <QtGui/QShortcut>
#include <QtWidgets/QWidget>

namespace qiv {

void bindDialogKeys(QWidget* dialog, std::function<void()> onReturn, std::function<void()> onEscape) {
    dialog->setFocusPolicy(Qt::StrongFocus);
    if (onReturn) {
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(key, dialog);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, dialog, onReturn);
        }
    }
    if (onEscape) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, dialog, onEscape);
    }
}

}  // namespace qiv
