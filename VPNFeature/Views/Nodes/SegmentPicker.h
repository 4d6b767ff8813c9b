#pragma once

#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtWidgets/QWidget>

#include <vector>

class QAbstractButton;

namespace qiv {

// The switch between all lines and the inbound lines: one button per segment
// on a muted capsule, the chosen one lifted onto the card colour. It draws
// whatever segments it is given; the page owns the chosen segment and hears
// of a press through `selectionChanged`.
class SegmentPicker : public QWidget {
    Q_OBJECT

public:
    using Segment = NodeListPresentation::Segment;

    SegmentPicker(std::vector<Segment> segments, Segment selection, QWidget* parent = nullptr);

    const std::vector<Segment>& segments() const { return segments_; }
    void setSegments(std::vector<Segment> segments);
    Segment selection() const { return selection_; }
    // Sets the chosen segment without announcing it.
    void setSelection(Segment selection);

    // The segment's button; none when the segment is not shown.
    QAbstractButton* button(Segment segment) const;

    static constexpr double padding = 3;
    static constexpr double spacing = 2;
    static constexpr double radius = 12;
    static constexpr double buttonHeight = 32;
    static constexpr double buttonPadding = 14;
    static constexpr double buttonRadius = 9;

Q_SIGNALS:
    // A button was pressed; the picker already shows the new segment.
    void selectionChanged(NodeListPresentation::Segment segment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void applySelection();

    std::vector<Segment> segments_;
    Segment selection_;
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace qiv
