#pragma once

#include "AccountFeature/ConnectionCommand.h"

#include <QObject>

namespace qiv {

// Whoever performs the shell's connection commands (the VPN model, or the gate
// in front of it). A QObject so that routers can hold each other weakly.
class ConnectionRouting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the command was handled.
    virtual bool perform(ConnectionCommand command) = 0;
};

}  // namespace qiv
