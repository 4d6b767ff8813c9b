#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtWidgets/QAbstractButton>

namespace qiv {

// One of the main window's own close, minimise and maximise buttons: a dot in
// the design kit's status colours (grey while the window is inactive) that
// shows its symbol under the pointer. A widget sits on whole logical pixels,
// so a placement between them is kept as an offset the dot is drawn at: on a
// display with two device pixels per point the dot lands on the half point.
// Main thread.
class WindowControlButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Role { Close, Minimise, Maximise };

    static constexpr QSize buttonSize{14, 14};
    static constexpr qreal dotDiameter = 12;

    explicit WindowControlButton(Role role, QWidget* parent = nullptr);

    Role role() const { return role_; }
    // The button's top-left corner in its parent, between pixels included.
    QPointF exactOrigin() const;
    void setExactOrigin(QPointF origin);

    QSize sizeHint() const override { return buttonSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    Role role_;
    QPointF offset_;
    bool hovered_ = false;
};

}  // namespace qiv
