#pragma once

#include "DomainKit/VPN/Node.h"

#include <QtCore/QString>

namespace qiv {

// Texts of the server list that the model shows too.
struct ServerListPresentation {
    // "已固定 " and the server's name, with a warning when the server is full.
    static QString pinnedToast(const Node& node);
};

}  // namespace qiv
