#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class QivBrandLogo;

// The login window's left panel on the vivid brand gradient: the logo at the
// top, the globe illustration with its shield badge in the middle and the
// slogan at the bottom, inset 36 at the sides and the bottom.
class LoginBrandPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 36;
    static constexpr int topSpace = 56;
    static constexpr double logoSize = 56;
    static constexpr int minimumGap = 20;

    explicit LoginBrandPanel(QWidget* parent = nullptr);

    QivBrandLogo* logo() const { return logo_; }
    QWidget* illustration() const { return illustration_; }
    QLabel* sloganLabel() const { return slogan_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QivBrandLogo* logo_;
    QWidget* illustration_;
    QLabel* slogan_;
};

}  // namespace qiv
