#pragma once

#include <QtWidgets/QLabel>

namespace qiv {

// Plain text that wraps at word boundaries and, where one word is wider than
// the label, inside it, so a long unbroken run (an address, a row of one
// character) never runs off its card or is cut to one line. Selectable with
// the mouse: the text document that lets it break anywhere is the one QLabel
// keeps for selection. QLabel sets word-boundary wrapping again on that
// document whenever it lays the text out anew, so every measure and paint
// first lets it, then asks for breaks anywhere.
class QivBreakingLabel : public QLabel {
public:
    explicit QivBreakingLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void breakAnywhere() const;
};

}  // namespace qiv
