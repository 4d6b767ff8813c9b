#include "BrowserFeature/Session/BrowserMenuAccount.h"

namespace qiv {

QString BrowserMenuAccount::initial() const {
    if (name.isEmpty()) return QStringLiteral("Q");
    // One character, also outside the basic plane.
    const auto length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

}  // namespace qiv
