#pragma once

#include "ShellFeature/Commands/ShellCommand.h"

#include <QtCore/QObject>

namespace qiv {

// Whoever performs the shell's connection commands (the VPN bridge's router, or the
// session's gate in front of it). A QObject so that routers can hold each
// other weakly. Main thread.
class ShellConnectionRouting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the command was handled.
    virtual bool perform(ShellCommand command) = 0;
};

}  // namespace qiv
