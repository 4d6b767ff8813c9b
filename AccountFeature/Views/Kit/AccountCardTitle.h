#pragma once

#include <QtWidgets/QLabel>

namespace qiv {

// A card's heading: card-title text in the primary colour over the card's
// full width, at its leading edge.
class AccountCardTitle : public QLabel {
    Q_OBJECT

public:
    explicit AccountCardTitle(const QString& text, QWidget* parent = nullptr);
};

}  // namespace qiv
