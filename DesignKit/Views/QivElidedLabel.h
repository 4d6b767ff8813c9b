#pragma once

#include <QtWidgets/QLabel>

#include <memory>

class QTextLayout;

namespace qiv {

// One line of plain text that takes the room its place gives it and never
// asks for more than it has: cut by `mode` to its width, with the whole text
// in its tooltip (as plain text that wraps) when it is cut. Meant for what a
// peer chose (a device's or a server's name), so a long one cannot widen a
// page. The text is measured once per text and font and cut and laid out once
// per width; a paint only draws the glyphs. Give it a bounded text: the
// tooltip shows all of it.
class QivElidedLabel : public QLabel {
public:
    explicit QivElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    ~QivElidedLabel() override;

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

    Qt::TextElideMode mode_;
    mutable std::unique_ptr<Line> line_;
    mutable int layoutCount_ = 0;
};

}  // namespace qiv
