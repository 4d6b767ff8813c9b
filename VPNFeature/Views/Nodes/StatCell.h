#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class ShrinkingLabel;

// A value over its label, centred, 58 high on the page colour with corners of
// 12; cells in a row share its width. The value stays on one line, shrinking
// before it is cut. One accessibility element: the value, then the label.
class StatCell : public QWidget {
    Q_OBJECT

public:
    StatCell(const QString& value, const QString& label, QWidget* parent = nullptr);

    void set(const QString& value, const QString& label);
    QString value() const;
    QString label() const;
    ShrinkingLabel* valueLabel() const { return value_; }

    static constexpr double cellHeight = 58;
    static constexpr double radius = 12;
    static constexpr double spacing = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShrinkingLabel* value_;
    QLabel* label_;
};

}  // namespace qiv
