#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace qiv {

// A titled card of settings rows: the title in the card-title style 16 points
// below the card's top, the rows stacked under it without spacing (each brings
// its own height and divider) and 4 points below them, 20 points of padding
// left and right, on the settings card surface of radius 20. It takes the
// full width it is offered. Its parent must leave room for the card shadow.
class SettingsGroupCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroupCard(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    // Appends a row; the card takes it.
    void addRow(QWidget* row);
    QList<QWidget*> rows() const;

private:
    QLabel* title_;
    QVBoxLayout* rows_;
};

}  // namespace qiv
