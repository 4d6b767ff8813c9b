#include "VPNFeature/Views/Home/FrequentNodesCard.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/CardHeader.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

constexpr int frequentNodesCardSpacing = 6;
constexpr int extraGap = 4;

QLabel* makeText(const QString& value, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(value, {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

FrequentNodeButton::FrequentNodeButton(FrequentNodeRow row, QWidget* parent)
    : QAbstractButton(parent), row_(std::move(row)) {
    setObjectName(QStringLiteral("frequentNode"));
    setText(row_.title);
    setAccessibleName(row_.title + QLatin1Char(' ') + row_.subtitle + (row_.isCurrent ? QStringLiteral(" 当前") : QString()));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* parts = new QHBoxLayout(this);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(10);
    auto* badge = new FlagBadge(row_.countryCode, 30, this);
    parts->addWidget(badge);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    QLabel* title = makeText(row_.title, QivTypography::labelMedium, QivColors::Text::primary, this);
    QLabel* subtitle = makeText(row_.subtitle, QivTypography::micro, QivColors::Text::tertiary, this);
    title->setObjectName(QStringLiteral("title"));
    subtitle->setObjectName(QStringLiteral("subtitle"));
    for (QLabel* line : {title, subtitle}) {
        // One line each: a long text is cut, and the row keeps its height.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        lines->addWidget(line);
    }
    parts->addLayout(lines, 1);
    if (row_.isCurrent) {
        parts->addSpacing(8);
        current_ = makeText(QStringLiteral("当前"), QivTypography::micro, QivColors::Brand::focus, this);
        current_->setObjectName(QStringLiteral("current"));
        parts->addWidget(current_);
    }
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrequentNodeButton::paintEvent(QPaintEvent*) {}

FrequentNodesCard::FrequentNodesCard(VPNNodeChoiceModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* stack = new QVBoxLayout(this);
    const int padding = int(VPNMetrics::sideCardPadding);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(frequentNodesCardSpacing);
    // The column may give less height than the rows want: they are cut.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    header_ = new CardHeader(QStringLiteral("常用节点"), QStringLiteral("全部节点"), true,
                             [this] { model_.navigate(DesignFrame::M03); }, this);
    stack->addWidget(header_);
    stack->addSpacing(extraGap);
    auto* rows = new QWidget(this);
    rowsBox_ = new QVBoxLayout(rows);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(frequentNodesCardSpacing);
    stack->addWidget(rows);
    hintGap_ = new QWidget(this);
    hintGap_->setFixedHeight(extraGap);
    stack->addWidget(hintGap_);
    hint_ = new QLabel(QStringLiteral("连接过的国家、省份与服务器会显示在这里"), this);
    qivTextStyle(*hint_, QivTypography::micro);
    qivForeground(*hint_, QivColors::Text::tertiary);
    hint_->setObjectName(QStringLiteral("frequentHint"));
    hint_->setWordWrap(true);
    stack->addWidget(hint_);
    stack->addStretch(1);
    follow();
    connect(&model_, &VPNNodeChoiceModel::changed, this, &FrequentNodesCard::follow);
}

void FrequentNodesCard::follow() {
    const bool empty = model_.state().recentNodes.empty();
    hint_->setVisible(empty);
    hintGap_->setVisible(empty);
    std::vector<FrequentNodeRow> rows = VPNHomePresentation::frequentNodes(model_.state());
    if (built_ && rows == rows_) return;
    built_ = true;
    rows_ = std::move(rows);
    // Later: the clicked row may be the one whose signal is still running.
    while (QLayoutItem* item = rowsBox_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const FrequentNodeRow& row : rows_) {
        auto* button = new FrequentNodeButton(row, rowsBox_->parentWidget());
        connect(button, &QAbstractButton::clicked, this, [this, row] {
            if (row.isAuto())
                model_.selectAuto();
            else
                model_.selectRecent(*row.entry);
        });
        rowsBox_->addWidget(button);
    }
}

std::vector<FrequentNodeButton*> FrequentNodesCard::buttons() const {
    std::vector<FrequentNodeButton*> all;
    for (int i = 0; i < rowsBox_->count(); ++i)
        all.push_back(static_cast<FrequentNodeButton*>(rowsBox_->itemAt(i)->widget()));
    return all;
}

QLabel* FrequentNodesCard::hint() const { return hint_->isHidden() ? nullptr : hint_; }

void FrequentNodesCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
