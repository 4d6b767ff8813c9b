#pragma once

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// A dialog over a page: the modal scrim over the whole of its parent (or of
// itself when it has none) and, centred on it, a panel of `width` as high as
// its content wants, on the card colour with radius 24 and the float shadow.
// A click on the scrim calls `onDismiss` once; a click in the panel does not.
// The container takes ownership of `content`.
class ModalContainer : public QWidget {
    Q_OBJECT

public:
    ModalContainer(double width, std::function<void()> onDismiss, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QRect panelRect() const { return panel_->geometry(); }
    double panelWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    double width_;
    std::function<void()> onDismiss_;
    QWidget* panel_;
    QWidget* content_;
    bool pressedOnScrim_ = false;
};

}  // namespace qiv
