#pragma once

#include <QtCore/QString>

namespace qiv {

// One row of the VPN page's network card.
struct NetworkRow {
    // Declaration order is part of the API.
    enum class Tone { Normal, Success, Muted };

    QString key;
    QString value;
    Tone tone = Tone::Normal;

    bool operator==(const NetworkRow&) const = default;
};

}  // namespace qiv
