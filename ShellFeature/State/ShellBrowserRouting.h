#pragma once

#include "ShellFeature/Commands/ShellCommand.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace qiv {

// How the shell reaches the browser (the browser bridge). A QObject so that
// the shell can hold it weakly. Main thread.
class ShellBrowserRouting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens a typed text (an address or a search) in the main window's browser.
    virtual void openInput(const QString& text) = 0;
    // Puts keyboard focus into the browser's location field.
    virtual void focusLocation() = 0;
    // Carries the command out in the main window's browser; whether it was handled.
    virtual bool perform(ShellCommand command) = 0;
    // A command aimed at a browser window other than the main window (the
    // incognito window); whether it was taken. Only the menu dispatch asks it.
    virtual bool performOutsideMainWindow(ShellCommand command) = 0;
    // Reload from the network rather than the cache (Ctrl+F5, Shift+F5): the
    // same two steps as a command, the window outside the main one first.
    virtual bool reloadBypassingCacheOutsideMainWindow() { return false; }
    virtual bool reloadBypassingCache() { return false; }
    // The user shows they are about to browse (the pointer on the browser's
    // sidebar entry, the browser page chosen): what the first page needs is
    // readied ahead.
    virtual void anticipateBrowsing() {}
};

}  // namespace qiv
