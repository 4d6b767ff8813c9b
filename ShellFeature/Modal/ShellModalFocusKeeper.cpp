#include "ShellFeature/Modal/ShellModalFocusKeeper.h"

namespace qiv {

void ShellModalFocusKeeper::modalDidAppear(ShellModalWindow* window) {
    if (!window) return;
    // A layer that appears before the last one's focus came back finds focus
    // cleared: the earlier save is still the one to give back.
    if (QObject* item = window->focusedItem()) saved_ = item;
    window->focus(nullptr);
}

void ShellModalFocusKeeper::modalDidDisappear(ShellModalWindow* window) {
    QPointer<QObject> item = std::exchange(saved_, nullptr);
    if (!window || !item || !window->contains(item)) return;
    // Something the user focused meanwhile keeps its focus.
    if (window->focusedItem()) return;
    window->focus(item);
}

}  // namespace qiv
