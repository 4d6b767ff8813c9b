#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// A plain button showing one symbol of the design kit in a colour, with an
// accessible name of its own (the show-password eye, for one).
class AccountSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    AccountSymbolButton(QString symbol, QivColorToken tint, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QivColorToken tint_;
    int size_;
};

}  // namespace qiv
