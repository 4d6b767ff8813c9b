#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// A short message in a dark capsule: body text in the on-primary colour,
// padded 18 by 10, on the primary text colour at 0.92 opacity. Static text
// for accessibility. No timer and no place of its own: its owner places it
// and takes it away.
class AccountToastView : public QWidget {
    Q_OBJECT

public:
    static constexpr double horizontalPadding = 18;
    static constexpr double verticalPadding = 10;
    static constexpr double backgroundOpacity = 0.92;

    explicit AccountToastView(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace qiv
