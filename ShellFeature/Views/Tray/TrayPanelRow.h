#pragma once

#include <QtWidgets/QAbstractButton>

#include <optional>

namespace qiv {

// One command row of the tray panel: the title, a key hint at the right edge,
// 36 points high; the whole row is the button, tinted while the pointer is
// over it. Main thread.
class TrayPanelRow : public QAbstractButton {
    Q_OBJECT

public:
    enum class Role { Normal, Destructive };
    static constexpr int rowHeight = 36;

    TrayPanelRow(QString title, std::optional<QString> keyHint, Role role, QWidget* parent = nullptr);

    std::optional<QString> keyHint() const { return keyHint_; }
    void setKeyHint(std::optional<QString> keyHint);
    Role role() const { return role_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QString> keyHint_;
    Role role_;
    bool hovering_ = false;
};

}  // namespace qiv
