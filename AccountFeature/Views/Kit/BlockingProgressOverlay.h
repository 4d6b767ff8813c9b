#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

class AccountSpinner;

// A long account action under way: the modal scrim over the whole of its
// parent with, centred, a card (radius 20, float shadow, padded 36 by 28) of a
// spinner above the message. Nothing beneath takes a click, a wheel turn or a
// key while it is shown; it has no way to be dismissed. Main thread.
class BlockingProgressOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 36;
    static constexpr int verticalPadding = 28;
    static constexpr int spacing = 14;

    explicit BlockingProgressOverlay(const QString& message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QLabel* messageLabel() const { return message_; }
    AccountSpinner* spinner() const { return spinner_; }
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* card_;
    AccountSpinner* spinner_;
    QLabel* message_;
};

}  // namespace qiv
