#pragma once

#include "ShellFeature/Modal/ShellModalWindow.h"

#include <QtCore/QPointer>

namespace qiv {

// Takes keyboard focus from the main window's content while window-modal
// layers are shown and gives it back afterwards, if nobody took it meanwhile.
// Only the modal host calls it. Main thread.
class ShellModalFocusKeeper {
public:
    // Saves what has focus (keeping an earlier save when nothing has) and clears focus.
    void modalDidAppear(ShellModalWindow* window);
    // Gives focus back to the saved item when it still lives in the window and
    // focus is still free; forgets the saved item either way.
    void modalDidDisappear(ShellModalWindow* window);

    QObject* saved() const { return saved_; }

private:
    QPointer<QObject> saved_;
};

}  // namespace qiv
