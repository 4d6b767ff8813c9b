#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace qiv {

// Covers a shown page that was paused because it raised boxes in a loop no
// one saw: the page under it runs nothing until the user brings it back with
// the one button. A child of the page's view, the size of the view.
class PausedPageCover final : public QWidget {
    Q_OBJECT
public:
    explicit PausedPageCover(QWidget* view);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* resumeButton() const { return resume_; }
    QWidget* card() const { return card_; }

Q_SIGNALS:
    // The user asked for the page back.
    void resumeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* card_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* resume_;
};

}  // namespace qiv
