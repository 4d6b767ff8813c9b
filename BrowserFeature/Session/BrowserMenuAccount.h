#pragma once

#include <QtCore/QString>

#include <optional>

namespace qiv {

// The account header of the browser menu.
struct BrowserMenuAccount {
    QString name;
    std::optional<QString> status;

    // The badge letter: the name's first character upper-cased, "Q" for an empty name.
    QString initial() const;

    bool operator==(const BrowserMenuAccount&) const = default;
};

}  // namespace qiv
