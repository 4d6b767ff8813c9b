#include "VPNFeature/Views/Nodes/AutoCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/ElidedLabel.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

AutoCard::AutoCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QAbstractButton(parent), connection_(connection), nodeChoice_(nodeChoice) {
    setObjectName(QStringLiteral("vpn.nodes.auto"));
    makeOneAccessibleElement(*this);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(cardHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(QStringLiteral("自动极速"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(padding), 0, int(padding), 0);
    row->setSpacing(int(spacing));
    badge_ = new FlagBadge(std::nullopt, badgeSize, this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = makeVPNLabel(text(), QivTypography::cardTitle, QivColors::Text::primary, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_ = new ElidedLabel(QString(), this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    qivTextStyle(*subtitle_, QivTypography::caption);
    qivForeground(*subtitle_, QivColors::Text::secondary);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The flexible gap: the texts take the slack, this keeps its least length.
    row->addSpacing(8);

    spinner_ = new SmallSpinner(this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("selected"));
    check_->setFixedSize(checkSize, checkSize);
    check_->setPixmap(QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus,
                                        QSize(checkSize, checkSize), devicePixelRatioF()));
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(check_, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [this] { nodeChoice_.selectAuto(); });
    connect(&connection_, &VPNConnectionModel::changed, this, &AutoCard::refresh);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &AutoCard::refresh);
    refresh();
}

bool AutoCard::isSelected(const VPNNodeChoiceState& places) {
    return !places.pinnedScope();
}

QString AutoCard::subtitle(const VPNConnectionState& line, const VPNNodeChoiceState& places) {
    QString text = QStringLiteral("自动为你匹配速度最快的线路");
    if (line.phase.is(VPNConnectionPhase::Kind::Connected) && isSelected(places) && line.activeNode)
        text += QStringLiteral(" · 当前分配 ") + places.placeLabel(*line.activeNode);
    return text;
}

AutoCard::Mark AutoCard::mark(const VPNNodeChoiceState& places) {
    if (places.pinningId == QStringLiteral("auto")) return Mark::Spinner;
    if (isSelected(places)) return Mark::Selected;
    return Mark::None;
}

QString AutoCard::spokenLabel(const VPNNodeChoiceState& places) {
    return isSelected(places) ? QStringLiteral("自动极速，已选中") : QStringLiteral("自动极速");
}

bool AutoCard::isSelected() const {
    return isSelected(nodeChoice_.state());
}

AutoCard::Mark AutoCard::mark() const {
    return mark(nodeChoice_.state());
}

void AutoCard::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    subtitle_->setText(subtitle(connection_.state(), places));
    setAccessibleName(spokenLabel(places));
    const Mark shown = mark(places);
    spinner_->setVisible(shown == Mark::Spinner);
    check_->setVisible(shown == Mark::Selected);
    setEnabled(!places.pinningId);
    update();
}

void AutoCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, (selected ? QivColors::Background::brandTint : QivColors::Background::card).color());
    // The border lies inside the card's edge.
    const double width = selected ? selectedBorder : border;
    const double inset = width / 2;
    QPainterPath edge;
    edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.strokePath(edge, QPen((selected ? QivColors::Brand::focus : QivColors::Border::default_).color(), width));
}

}  // namespace qiv
