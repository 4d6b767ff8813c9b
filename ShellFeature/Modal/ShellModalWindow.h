#pragma once

#include <QtCore/QObject>

namespace qiv {

// The main window as the modal host sees it: the main shell view implements
// it over its widgets, tests with a fake. A QObject so that the host can hold
// it weakly. Main thread.
class ShellModalWindow : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shown and not minimised.
    virtual bool isVisible() const = 0;
    // Another window of the application is the active window (the incognito window, say).
    virtual bool anotherWindowIsActive() const = 0;
    // What has keyboard focus in this window (a line edit being edited counts
    // as itself); nullptr when nothing, the window itself or its content has it.
    virtual QObject* focusedItem() const = 0;
    // Whether the item is (still) in this window.
    virtual bool contains(const QObject* item) const = 0;
    // Gives keyboard focus to the item; nullptr takes it from everything in the window.
    virtual void focus(QObject* item) = 0;
};

}  // namespace qiv
