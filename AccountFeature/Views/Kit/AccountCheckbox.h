#pragma once

#include <QtWidgets/QAbstractButton>

namespace qiv {

// A small checkbox without a visible label (its accessible name says what it
// agrees to): an outlined rounded square, filled with the brand colour and
// ticked while checked.
class AccountCheckbox : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 14;

    explicit AccountCheckbox(QString accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qiv
