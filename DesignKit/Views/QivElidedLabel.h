#pragma once

#include <QtWidgets/QLabel>

#include <memory>
#include <vector>

class QTextLayout;

namespace qiv {

// One line of plain text that takes the room its place gives it and never
// asks for more than it has: cut with "…" to its width where `Options::cut`
// says, with, by default, the whole text in its tooltip (as plain text that
// wraps) when it is cut. Meant for what a peer chose (a device's or a server's
// name) and any text that must keep to one line, so a long one cannot widen a
// page. The text is measured once per text and font and cut and laid out once
// per width; a paint only draws the glyphs. Give it a bounded text: the
// tooltip shows all of it. text() keeps the whole. A text holding colour
// emoji is drawn piece by piece, each emoji from QivPictographs' cache, so a
// label made again for the same text (a row that comes back into sight)
// shapes none of them again. Its emoji are measured only as far as its width
// may show them: till then it asks for the most they can take, and for their
// width once it has measured them all.
class QivElidedLabel : public QLabel {
    Q_OBJECT

public:
    // Where the cut text shows the whole.
    enum class Tooltip {
        // In the tooltip, while it is cut.
        WholeWhenCut,
        // Nowhere: the place shows it elsewhere, or the label sits where a
        // tooltip would be in the way.
        None,
    };

    // What width the label asks its layout for.
    enum class Width {
        // The whole text's width; any width, down to none, will do.
        Whole,
        // The whole text's width, and never less than a character each side
        // of "…", so a cut in the middle still shows both ends.
        WholeKeepingBothEnds,
        // None: it takes whatever width its layout leaves it (a path across a
        // card, which would otherwise push the card wider).
        Leftover,
    };

    struct Options {
        Qt::TextElideMode cut = Qt::ElideRight;
        Tooltip tooltip = Tooltip::WholeWhenCut;
        Width width = Width::Whole;
    };

    explicit QivElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    QivElidedLabel(const QString& text, const Options& options, QWidget* parent = nullptr);
    ~QivElidedLabel() override;

    const Options& options() const { return options_; }

    // What is drawn at the present width.
    QString shownText() const;
    // How many times the text was measured or cut and laid out.
    int layoutCount() const { return layoutCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line;
    // The text measured for the present text and font.
    Line& measured() const;
    // The text cut to `width` and laid out.
    const Line& lineFor(int width) const;
    // The text's pieces cut to `width`.
    void cutPieces(Line& line, int width) const;
    // Measures the emoji among the pieces `which`, together.
    void measurePieces(Line& line, const std::vector<std::size_t>& which) const;
    // Measures the pieces in `order` until those from its start are wider than `need`; their width.
    qreal measureUntil(Line& line, const std::vector<std::size_t>& order, qreal need) const;
    void setWholeInTooltip(bool cut) const;

    Options options_;
    mutable std::unique_ptr<Line> line_;
    mutable int layoutCount_ = 0;
};

}  // namespace qiv
