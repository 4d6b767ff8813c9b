#pragma once

#include <functional>

class QWidget;

namespace qiv {

// Return (and Enter) and Escape for a prompt dialog: shortcuts on the dialog
// and its children, which take the keyboard focus when the dialog is shown.
// Each key presses its action only while it is given and enabled.
void bindDialogKeys(QWidget* dialog, std::function<void()> onReturn, std::function<void()> onEscape);

}  // namespace qiv
