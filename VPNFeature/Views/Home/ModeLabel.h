#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// The protection scope as a one-segment control: the label on the card
// colour (27 high, radius 9) inside a muted track (padding 3, radius 12).
// The scope is the server's choice, which the tooltip says.
class ModeLabel : public QWidget {
    Q_OBJECT

public:
    explicit ModeLabel(QString label, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    void setLabel(QString label);

    static constexpr double segmentHeight = 27;
    static constexpr double segmentPadding = 14;
    static constexpr double trackPadding = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

}  // namespace qiv
