#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <optional>

namespace qiv {

// A colour that screens use but the design source has no token for yet, with
// the notes the designers need to add one.
struct PendingColor {
    QivColorToken token;
    QString usage;
    QString source;
    std::optional<QString> nearestToken;  // dotted name, and its colour where the note gives it
    bool usedInD21 = false;

    friend bool operator==(const PendingColor&, const PendingColor&) = default;
};

}  // namespace qiv
