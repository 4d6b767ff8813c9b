#pragma once

#include <QtWidgets/QLabel>

namespace qiv {

// A one-line label cut in the middle with "…" when its text is wider than
// the label, so a file name keeps its extension in sight; text() keeps the
// whole text.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qiv
