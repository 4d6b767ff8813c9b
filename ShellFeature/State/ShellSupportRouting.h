#pragma once

#include "ShellFeature/Commands/ShellCommand.h"

#include <QtCore/QObject>

namespace qiv {

// Whoever performs the support commands (the settings bridge). A QObject so
// that the shell can hold it weakly. Main thread.
class ShellSupportRouting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the command was handled in the main window.
    virtual bool perform(ShellCommand command) = 0;
};

}  // namespace qiv
