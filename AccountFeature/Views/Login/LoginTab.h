#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

// The heading of the login form: its title over a short capsule in the brand
// gradient, 28 wide and 3 high, 6 below it.
class LoginTab : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr QSize underline{28, 3};

    explicit LoginTab(const QString& title, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QRect underlineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
};

}  // namespace qiv
