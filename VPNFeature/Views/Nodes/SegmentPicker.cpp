#include "VPNFeature/Views/Nodes/SegmentPicker.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace qiv {

namespace {

// One segment: its title on a rounded rectangle; checked while chosen, which
// is also what it reports as its selected state.
class SegmentPickerButton final : public QAbstractButton {
public:
    SegmentPickerButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFont(QivTypography::labelMedium.font());
        setFixedHeight(int(SegmentPicker::buttonHeight));
    }

    QSize sizeHint() const override {
        const double title = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
        return {int(std::ceil(title + 2 * SegmentPicker::buttonPadding)), int(SegmentPicker::buttonHeight)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A press of the chosen segment keeps it chosen.
    void nextCheckState() override { setChecked(true); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), SegmentPicker::buttonRadius, SegmentPicker::buttonRadius);
        painter.fillPath(shape, (isChecked() ? QivColors::Background::card : QivColors::Background::muted).color());
        qivTextStyle(painter, QivTypography::labelMedium);
        qivForeground(painter, isChecked() ? QivColors::Text::primary : QivColors::Text::secondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

SegmentPicker::SegmentPicker(std::vector<Segment> segments, Segment selection, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selection_(selection) {
    setObjectName(QStringLiteral("vpn.nodes.segments"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    row->setSpacing(int(spacing));
    row->setSizeConstraint(QLayout::SetFixedSize);
    rebuild();
}

void SegmentPicker::setSegments(std::vector<Segment> segments) {
    if (segments == segments_) return;
    segments_ = std::move(segments);
    rebuild();
}

void SegmentPicker::setSelection(Segment selection) {
    if (selection == selection_) return;
    selection_ = selection;
    applySelection();
}

QAbstractButton* SegmentPicker::button(Segment segment) const {
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i] == segment) return buttons_[i];
    return nullptr;
}

void SegmentPicker::rebuild() {
    for (QAbstractButton* button : buttons_) delete button;
    buttons_.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const Segment segment : segments_) {
        auto* button = new SegmentPickerButton(NodeListPresentation::title(segment), this);
        button->setObjectName(QString::fromLatin1(NodeListPresentation::rawValue(segment)));
        button->setAccessibleName(button->text());
        connect(button, &QAbstractButton::clicked, this, [this, segment] {
            const bool changed = segment != selection_;
            selection_ = segment;
            applySelection();
            if (changed) Q_EMIT selectionChanged(segment);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.push_back(button);
    }
    applySelection();
}

void SegmentPicker::applySelection() {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        buttons_[i]->setChecked(segments_[i] == selection_);
        buttons_[i]->update();
    }
}

void SegmentPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, QivColors::Background::muted.color());
}

}  // namespace qiv
