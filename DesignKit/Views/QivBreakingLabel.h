#pragma once

#include <QtGui/QClipboard>
#include <QtGui/QFont>
#include <QtGui/QTextLayout>
#include <QtWidgets/QLabel>

#include <memory>
#include <vector>

namespace qiv {

// Plain text that wraps at word boundaries and, where one word is wider than
// the label, inside it, so a long unbroken run (an address, a row of one
// character) never runs off its card or is cut to one line. Selectable with
// the mouse (Ctrl+C and the context menu copy it).
//
// QLabel's own text document lays the whole text out again on every paint and
// twice on every size query, and Qt's word-or-anywhere breaking scans the rest
// of an unbroken run for every line it makes; a long answer cost minutes. So
// the label lays its text out itself and paints and measures from that. The
// text is shaped once per text and font (for colour emoji, the costly part:
// the font decodes each glyph's bitmap to tell its advance), and a new width
// only breaks the shaped glyphs into lines again; the sizes of the last few
// widths are kept. A paragraph holding a run longer than `unbrokenRunLimit`
// breaks anywhere, which keeps its breaking linear in its length.
class QivBreakingLabel : public QLabel {
public:
    explicit QivBreakingLabel(const QString& text, QWidget* parent = nullptr);
    ~QivBreakingLabel() override;

    static constexpr int unbrokenRunLimit = 400;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The selected part of the text, empty when none.
    QString selection() const;
    // How many times the text has been broken into lines: one for each text,
    // font and width it was shown or measured at, and one more each time a
    // paint or click finds the lines broken at another width than its own.
    int layoutCount() const { return layoutCount_; }
    // How many times the text has been shaped: one for each text and font, and
    // one more now and then for a text broken at very many widths.
    int shapingCount() const { return shapingCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Shaped;
    struct Laid;
    // The text shaped for the label's text, font and alignment; made when first
    // asked. Drops the sizes kept when it is made.
    Shaped& shaped() const;
    // The same text shaped anew, its lines not yet broken, keeping the sizes: a
    // text broken into lines too often is, before it is broken again.
    Shaped& shapedAfresh() const;
    // The sizes of the text laid out for a width of the text's own area; made when first asked.
    const Laid& laidFor(int textWidth) const;
    // The shaped text broken into lines as `laid`, just given by `laidFor`, says.
    const Shaped& linesFor(const Laid& laid) const;
    int textWidthFor(int width) const;
    int heightOf(const Laid& laid) const;
    QPointF textOrigin(const Laid& laid) const;
    int positionAt(QPoint point) const;
    void copySelection(QClipboard::Mode mode) const;

    mutable std::unique_ptr<Shaped> shaped_;
    mutable std::vector<Laid> laid_;  // most recent first
    mutable int layoutCount_ = 0;
    mutable int shapingCount_ = 0;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
};

}  // namespace qiv
