#include "VPNFeature/Views/Home/NetworkCardView.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Kit/CardHeader.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

constexpr int networkCardViewSpacing = 12;
constexpr int networkCardViewMinimumGap = 8;

QLabel* networkCardViewMakeText(const QString& value, const QivTextStyle& style, QivColorToken colour,
                                QWidget* parent) {
    auto* label = new QivElidedLabel(value, {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

NetworkCardView::NetworkCardView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QWidget(parent), connection_(connection), nodeChoice_(nodeChoice) {
    auto* stack = new QVBoxLayout(this);
    const int padding = int(VPNMetrics::sideCardPadding);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(networkCardViewSpacing);
    header_ = new CardHeader(
        QStringLiteral("当前网络"), QStringLiteral("刷新"), false, [this] { connection_.refreshExitIP(); }, this);
    stack->addWidget(header_);
    auto* rows = new QWidget(this);
    rowsBox_ = new QVBoxLayout(rows);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(networkCardViewSpacing);
    stack->addWidget(rows);
    hint_ = new QLabel(this);
    qivTextStyle(*hint_, QivTypography::micro);
    qivForeground(*hint_, QivColors::Text::tertiary);
    hint_->setWordWrap(true);
    hint_->setObjectName(QStringLiteral("networkHint"));
    hint_->setTextFormat(Qt::PlainText);
    stack->addWidget(hint_);
    stack->addStretch(1);
    follow();
    connect(&connection_, &VPNConnectionModel::changed, this, &NetworkCardView::follow);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &NetworkCardView::follow);
}

QivColorToken NetworkCardView::valueColour(NetworkRow::Tone tone) {
    switch (tone) {
        case NetworkRow::Tone::Normal: return QivColors::Text::primary;
        case NetworkRow::Tone::Success: return QivColors::Text::success;
        case NetworkRow::Tone::Muted: return QivColors::Text::tertiary;
    }
    return QivColors::Text::primary;
}

void NetworkCardView::follow() {
    header_->setActionEnabled(VPNHomePresentation::canRefreshNetwork(connection_.state(), nodeChoice_.state()));
    const std::optional<QString> hint = VPNHomePresentation::networkHint(connection_.state());
    hint_->setText(hint.value_or(QString()));
    hint_->setVisible(hint.has_value());
    std::vector<NetworkRow> rows = VPNHomePresentation::networkRows(connection_.state(), nodeChoice_.state());
    if (built_ && rows == rows_) return;
    built_ = true;
    rows_ = std::move(rows);
    while (QLayoutItem* item = rowsBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* parent = rowsBox_->parentWidget();
    for (const NetworkRow& row : rows_) {
        auto* line = new QWidget(parent);
        line->setObjectName(QStringLiteral("networkRow"));
        line->setAccessibleName(row.key + QLatin1Char(' ') + row.value);
        auto* parts = new QHBoxLayout(line);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(0);
        QLabel* key = networkCardViewMakeText(row.key, QivTypography::caption, QivColors::Text::tertiary, line);
        QLabel* value = networkCardViewMakeText(row.value, QivTypography::caption, valueColour(row.tone), line);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // One line: a long value ends in an ellipsis.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        parts->addWidget(key);
        parts->addSpacing(networkCardViewMinimumGap);
        parts->addWidget(value, 1);
        rowsBox_->addWidget(line);
    }
}

std::vector<std::pair<QLabel*, QLabel*>> NetworkCardView::rowLabels() const {
    std::vector<std::pair<QLabel*, QLabel*>> labels;
    for (int i = 0; i < rowsBox_->count(); ++i) {
        const QList<QLabel*> parts = rowsBox_->itemAt(i)->widget()->findChildren<QLabel*>();
        labels.emplace_back(parts.at(0), parts.at(1));
    }
    return labels;
}

QLabel* NetworkCardView::hint() const { return hint_->isHidden() ? nullptr : hint_; }

void NetworkCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
