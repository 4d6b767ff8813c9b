#pragma once

#include <QtWidgets/QWidget>

class QPainter;

namespace qiv {

// The product's logo tile at any size: the plate colour clipped to circular
// corners of size × 90 / 512, with the white letter of QivBrandMark filled
// even-odd over it. Decoration: it has no accessible name.
class QivBrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit QivBrandLogo(qreal size, QWidget* parent = nullptr);

    qreal logoSize() const { return size_; }
    QSize sizeHint() const override;

    static qreal cornerRadius(qreal size);
    // Paints the tile into the square of side `size` at `topLeft` (also for
    // painters outside a widget, such as an icon).
    static void paint(QPainter& painter, QPointF topLeft, qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

}  // namespace qiv
