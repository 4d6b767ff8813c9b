#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// The account's avatar: the person symbol at 0.42 of the side on a circle,
// white on a translucent white ringed in white where it stands on a gradient,
// brand on the strong brand tint elsewhere. Decoration only.
class AccountAvatar : public QWidget {
    Q_OBJECT

public:
    static constexpr double glyphScale = 0.42;
    static constexpr double ringWidth = 2;

    AccountAvatar(double size, bool onGradient, QWidget* parent = nullptr);

    double avatarSize() const { return size_; }
    bool isOnGradient() const { return onGradient_; }
    double glyphSize() const { return size_ * glyphScale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    bool onGradient_;
};

}  // namespace qiv
