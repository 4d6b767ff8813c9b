#pragma once

#include <QtGui/QFont>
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
    bool measuredFor(int width) const;

    // Each measure lays the whole text out again, twice; a layout pass asks
    // many times for the same width, and a long text makes that the cost of
    // the window, so the last answer is kept for its width, text and font.
    struct Measure {
        int width = -1;
        QString text;
        QFont font;
        int height = 0;
        QSize hint;
    };
    mutable Measure measure_;
};

}  // namespace qiv
