#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// One key or key combination on a small rounded cap, shown verbatim: micro
// medium text in the tertiary colour, 6 points of padding on each side, 18
// points high, the width following the text.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal capHeight = 18;
    static constexpr qreal horizontalPadding = 6;
    static constexpr qreal cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace qiv
