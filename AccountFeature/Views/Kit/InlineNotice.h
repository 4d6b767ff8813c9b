#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

// A tinted message box across the full width it is given: caption text in the
// strong danger colour on the danger tint for an error, in the strong warning
// colour on the warning tint for a warning, wrapping as far as it needs,
// padded 12 by 8, radius 10. No icon, no close control.
class InlineNotice : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;

    InlineNotice(QString text, bool isError, QWidget* parent = nullptr);

    void setNotice(const QString& text, bool isError);
    QString text() const;
    bool isError() const { return isError_; }
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    bool isError_;
};

}  // namespace qiv
