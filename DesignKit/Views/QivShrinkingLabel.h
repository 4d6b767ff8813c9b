#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QLabel>

namespace qiv {

// A one-line text that first shrinks its font, down to `minimumScale` of its
// size, to fit the width, and only then ends in "…"; text() keeps the whole
// text. A size in pixels shrinks a pixel at a time, one in points half a
// point at a time: the largest that fits is drawn.
class QivShrinkingLabel : public QLabel {
    Q_OBJECT

public:
    // What is drawn in a width: the font (never below the scale) and the text.
    struct Fit {
        QFont font;
        QString text;
    };

    static constexpr double defaultMinimumScale = 0.7;

    explicit QivShrinkingLabel(const QString& text, QWidget* parent = nullptr,
                               double minimumScale = defaultMinimumScale);

    static Fit fit(const QFont& font, const QString& text, int width, double minimumScale = defaultMinimumScale);

    double minimumScale() const { return minimumScale_; }
    // What is drawn at the current width.
    Fit shown() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimumScale_;
};

}  // namespace qiv
