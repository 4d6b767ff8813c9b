#pragma once

#include <QtCore/QString>

#include <set>

namespace qiv {

// The problem texts of the credential rules, by the field they concern, so a
// validation failure (local or the server's) lands under that field.
struct AccountValidation {
    static const std::set<QString>& email();
    static const std::set<QString>& password();
};

}  // namespace qiv
