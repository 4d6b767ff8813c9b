#pragma once

#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

// A load as a 4-point track of `width` with the filled part in the tone's
// colour, and the bar's text (or "--") below it. Nothing is filled without a
// bar or at a fraction of 0. One accessibility element.
class LoadBarView : public QWidget {
    Q_OBJECT

public:
    using LoadBar = NodeListPresentation::LoadBar;

    LoadBarView(std::optional<LoadBar> bar, double width, QWidget* parent = nullptr);

    const std::optional<LoadBar>& bar() const { return bar_; }
    void setBar(std::optional<LoadBar> bar);
    double barWidth() const { return width_; }

    // The filled part; none when nothing is filled.
    std::optional<QRectF> filledRect() const;
    QRectF trackRect() const;
    QString caption() const;

    static constexpr double trackHeight = 4;
    static constexpr double spacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<LoadBar> bar_;
    double width_;
};

}  // namespace qiv
