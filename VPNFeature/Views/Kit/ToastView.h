#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// A short message in a dark capsule: body text in the on-primary colour,
// padded 18 by 10, on the primary text colour at 0.92 opacity. Static text
// for accessibility. Showing it and taking it away is its owner's business.
class ToastView : public QWidget {
    Q_OBJECT

public:
    explicit ToastView(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);

    static constexpr double horizontalPadding = 18;
    static constexpr double verticalPadding = 10;
    static constexpr double backgroundOpacity = 0.92;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace qiv
