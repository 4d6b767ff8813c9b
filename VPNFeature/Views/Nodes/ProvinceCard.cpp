#include "VPNFeature/Views/Nodes/ProvinceCard.h"

#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

// The name the backend gave the province, as the card shows it: on one line
// and no longer than a name, so neither its measure nor its paint can cost more.
QString provinceCardName(const ProvinceSummary& province) {
    return boundedText(province.name, &displayText::singleLine, nameBound, QStringLiteral("…"));
}

constexpr QivColorToken provinceCardClear{0x00000000};

double provinceCardMarkWidth(const ProvinceCard::Fields& fields) {
    switch (ProvinceCard::mark(fields)) {
        case ProvinceCard::Mark::Spinner:
        case ProvinceCard::Mark::Pinned: return ProvinceCard::markSize;
        case ProvinceCard::Mark::Latency:
            return std::ceil(QFontMetricsF(QivTypography::labelMedium.font())
                                 .horizontalAdvance(ProvinceCard::latencyText(fields.province)));
        case ProvinceCard::Mark::None: return 0;
    }
    return 0;
}

double provinceCardMarkHeight(ProvinceCard::Mark mark) {
    switch (mark) {
        case ProvinceCard::Mark::Spinner:
        case ProvinceCard::Mark::Pinned: return ProvinceCard::markSize;
        case ProvinceCard::Mark::Latency: return QivTypography::labelMedium.lineHeight;
        case ProvinceCard::Mark::None: return 0;
    }
    return 0;
}

double provinceCardRowHeight(ProvinceCard::Mark mark) {
    return std::max(QivTypography::cardTitle.lineHeight, provinceCardMarkHeight(mark));
}

double provinceCardContentHeight(ProvinceCard::Mark mark) {
    return provinceCardRowHeight(mark) + ProvinceCard::spacing + QivTypography::micro.lineHeight +
           ProvinceCard::spacing + ProvinceCard::barHeight;
}

void provinceCardFillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, colour);
}

}  // namespace

ProvinceCard::ProvinceCard(ProvinceSummary province, bool isSelected, bool isPinned, bool isPinning,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)), spinner_(new SmallSpinner(this)) {
    makeOneAccessibleElement(*this);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(cardHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    fields_ = Fields{std::move(province), isSelected, isPinned, isPinning};
    applyFields();
}

void ProvinceCard::setFields(Fields fields) {
    if (fields == fields_) return;
    fields_ = std::move(fields);
    applyFields();
}

void ProvinceCard::applyFields() {
    setText(provinceCardName(fields_.province));
    setAccessibleName(spokenLabel(fields_));
    setEnabled(!isUnavailable());
    spinner_->setVisible(fields_.isPinning);
    placeSpinner();
    updateGeometry();
    update();
}

bool ProvinceCard::isUnavailable(const ProvinceSummary& province) {
    return province.nodeCount < 1 || province.loadLevel == LoadLevel::Maintenance;
}

ProvinceCard::LoadBar ProvinceCard::loadBar(const ProvinceSummary& province) {
    // A province without nodes is drawn as one in maintenance.
    return *NodeListPresentation::loadBar(province.nodeCount < 1 ? LoadLevel::Maintenance : province.loadLevel);
}

ProvinceCard::Mark ProvinceCard::mark(const Fields& fields) {
    if (fields.isPinning) return Mark::Spinner;
    if (fields.isPinned) return Mark::Pinned;
    if (fields.province.minLatencyMs) return Mark::Latency;
    return Mark::None;
}

QString ProvinceCard::latencyText(const ProvinceSummary& province) {
    if (!province.minLatencyMs) return {};
    return QString::number(*province.minLatencyMs) + QStringLiteral("ms");
}

QString ProvinceCard::subtitle(const ProvinceSummary& province) {
    return NodeListPresentation::provinceSubtitle(province);
}

QString ProvinceCard::spokenLabel(const Fields& fields) {
    QString label = provinceCardName(fields.province) + QStringLiteral("，") + subtitle(fields.province);
    if (fields.isPinned) label += QString::fromUtf8(VPNStrings::nodePinnedSuffix);
    return label;
}

QivColorToken ProvinceCard::nameColour(const Fields& fields) {
    return fields.isSelected ? QivColors::Text::brand : QivColors::Text::primary;
}

QivColorToken ProvinceCard::subtitleColour(const ProvinceSummary& province) {
    const bool loaded = province.loadLevel == LoadLevel::Busy || province.loadLevel == LoadLevel::Full;
    return loaded ? QivColors::Text::warning : QivColors::Text::tertiary;
}

QivColorToken ProvinceCard::latencyColour(const ProvinceSummary& province) {
    return LatencyLabel::colour(NodeListPresentation::latencyTone(province.minLatencyMs));
}

QivColorToken ProvinceCard::fillColour(const Fields& fields) {
    return fields.isSelected ? QivColors::Background::card : QivColors::Background::page;
}

QivColorToken ProvinceCard::outlineColour(const Fields& fields) {
    return fields.isSelected ? QivColors::Brand::focus : provinceCardClear;
}

double ProvinceCard::opacity(const ProvinceSummary& province) {
    return isUnavailable(province) ? unavailableOpacity : 1.0;
}

ProvinceCard::Parts ProvinceCard::parts(const Fields& fields, QSizeF size) {
    const Mark shown = mark(fields);
    const double left = padding;
    const double width = std::max(0.0, size.width() - 2 * padding);
    const double top = (size.height() - provinceCardContentHeight(shown)) / 2;
    const double rowHeight = provinceCardRowHeight(shown);

    Parts result;
    const double markWidth = std::min(provinceCardMarkWidth(fields), width);
    if (shown != Mark::None) {
        const double markHeight = provinceCardMarkHeight(shown);
        result.mark = QRectF(left + width - markWidth, top + (rowHeight - markHeight) / 2, markWidth, markHeight);
    }
    const double nameWidth = std::max(0.0, width - markWidth - minimumGap);
    const double nameHeight = QivTypography::cardTitle.lineHeight;
    result.name = QRectF(left, top + (rowHeight - nameHeight) / 2, nameWidth, nameHeight);
    result.subtitle = QRectF(left, top + rowHeight + spacing, width, QivTypography::micro.lineHeight);
    result.track = QRectF(left, result.subtitle.bottom() + spacing, width, barHeight);
    const LoadBar bar = loadBar(fields.province);
    if (bar.fraction > 0) result.filled = QRectF(left, result.track.top(), width * bar.fraction, barHeight);
    return result;
}

bool ProvinceCard::isSpinning() const {
    return spinner_->isSpinning();
}

QSize ProvinceCard::sizeHint() const {
    const double name = QFontMetricsF(QivTypography::cardTitle.font()).horizontalAdvance(text());
    const double line = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(subtitle(fields_.province));
    const double row = name + minimumGap + provinceCardMarkWidth(fields_);
    return {int(std::ceil(2 * padding + std::max(row, line))), int(cardHeight)};
}

QSize ProvinceCard::minimumSizeHint() const {
    // The name and the subtitle are cut; the mark keeps its size.
    return {int(std::ceil(2 * padding + minimumGap + provinceCardMarkWidth(fields_))), int(cardHeight)};
}

void ProvinceCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void ProvinceCard::placeSpinner() {
    // It turns by itself while shown and while the screens may move.
    const QRectF mark = parts().mark;
    if (mark.isEmpty()) return;
    spinner_->move((mark.center() - QPointF(SmallSpinner::size, SmallSpinner::size) / 2).toPoint());
}

void ProvinceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(fields_.province));
    const Parts parts = this->parts();

    // The outline lies inside the card's edge.
    const QRectF bounds(rect());
    QPainterPath card;
    card.addRoundedRect(bounds, radius, radius);
    painter.fillPath(card, fillColour(fields_).color());
    const QivColorToken outline = outlineColour(fields_);
    if (outline.alpha() > 0) {
        const double inset = outlineWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
        painter.strokePath(edge, QPen(outline.color(), outlineWidth));
    }

    qivTextStyle(painter, QivTypography::cardTitle);
    qivForeground(painter, nameColour(fields_));
    const QString name = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(std::floor(parts.name.width())));
    painter.drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, name);

    switch (mark()) {
        case Mark::Spinner: break;  // the spinner draws itself
        case Mark::Pinned: {
            const QPixmap check = QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                                    QSize(int(markSize), int(markSize)), devicePixelRatioF());
            painter.drawPixmap(parts.mark.topLeft(), check);
            break;
        }
        case Mark::Latency:
            qivTextStyle(painter, QivTypography::labelMedium);
            qivForeground(painter, latencyColour(fields_.province));
            painter.drawText(parts.mark, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                             latencyText(fields_.province));
            break;
        case Mark::None: break;
    }

    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, subtitleColour(fields_.province));
    const QString line = painter.fontMetrics().elidedText(subtitle(fields_.province), Qt::ElideRight,
                                                          int(std::floor(parts.subtitle.width())));
    painter.drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter, line);

    provinceCardFillCapsule(painter, parts.track, QivColors::Border::default_.color());
    if (parts.filled)
        provinceCardFillCapsule(painter, *parts.filled, LatencyLabel::colour(loadBar(fields_.province).tone).color());
}

}  // namespace qiv
