#include "VPNFeature/Views/Speedtest/HistoryCard.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/CardBackground.h"
#include "VPNFeature/Views/Kit/VPNButton.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Speedtest/HistoryRowView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <map>

namespace qiv {

HistoryCard::HistoryCard(SpeedtestModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("speedtest.history"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(int(headerHeight));
    auto* headerRow = new QHBoxLayout(header);
    // The title's line at the top of the header, the button centred on it.
    headerRow->setContentsMargins(0, 0, 0, int(headerHeight - QivTypography::cardTitle.lineHeight));
    headerRow->addWidget(
        makeVPNLabel(QStringLiteral("测速记录"), QivTypography::cardTitle, QivColors::Text::primary, header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    clear_ = new VPNButton(QStringLiteral("清空"), VPNLinkButtonStyle{QivColors::Text::tertiary}, header);
    clear_->setObjectName(QStringLiteral("speedtest.clearHistory"));
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_.requestClearHistory(); });
    headerRow->addWidget(clear_, 0, Qt::AlignVCenter);
    stack->addWidget(header);

    rowsArea_ = new QScrollArea(this);
    rowsArea_->setObjectName(QStringLiteral("speedtest.history.rows"));
    rowsArea_->setFrameShape(QFrame::NoFrame);
    rowsArea_->setWidgetResizable(true);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowsArea_->viewport()->setAutoFillBackground(false);
    rowsColumn_ = new QWidget;
    auto* column = new QVBoxLayout(rowsColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    rowsArea_->setWidget(rowsColumn_);
    // The scroll area fills what it holds; the rows lie on the card.
    rowsColumn_->setAutoFillBackground(false);
    stack->addWidget(rowsArea_, 1);

    emptyPane_ = new QWidget(this);
    auto* emptyStack = new QVBoxLayout(emptyPane_);
    emptyStack->setContentsMargins(0, int(emptyTop), 0, 0);
    empty_ = makeVPNLabel(QStringLiteral("测速完成后，结果会保存在这台电脑上"), QivTypography::caption,
                          QivColors::Text::tertiary, emptyPane_, Qt::AlignLeft | Qt::AlignTop, true);
    empty_->setObjectName(QStringLiteral("speedtest.history.empty"));
    emptyStack->addWidget(empty_);
    emptyStack->addStretch(1);
    stack->addWidget(emptyPane_, 1);

    connect(&model_, &SpeedtestModel::changed, this, &HistoryCard::refresh);
    connect(&model_, &SpeedtestModel::historyAged, this, &HistoryCard::refresh);
    refresh();
}

void HistoryCard::refresh() {
    const SpeedtestModelState& state = model_.state();
    const bool hasHistory = !state.history.empty();
    clear_->setVisible(hasHistory);
    const bool running = state.phase == SpeedtestPhase::Running;
    clear_->setEnabled(!running);
    clear_->setDimmedOpacity(running ? disabledOpacity : 1);
    rowsArea_->setVisible(hasHistory);
    emptyPane_->setVisible(!hasHistory);

    std::vector<SpeedtestHistoryRow> rows = hasHistory ? model_.historyRows() : std::vector<SpeedtestHistoryRow>{};
    // A row keeps its view by its id.
    std::map<QString, HistoryRowView*> previous;
    for (HistoryRowView* view : rowViews_) previous[view->row().id] = view;
    std::vector<HistoryRowView*> views;
    for (SpeedtestHistoryRow& row : rows) {
        const auto found = previous.find(row.id);
        if (found != previous.end()) {
            found->second->setRow(std::move(row));
            views.push_back(found->second);
            previous.erase(found);
        } else {
            views.push_back(new HistoryRowView(std::move(row), rowsColumn_));
        }
    }
    for (auto& [id, view] : previous) {
        view->hide();
        view->deleteLater();
    }
    auto* column = static_cast<QVBoxLayout*>(rowsColumn_->layout());
    while (QLayoutItem* item = column->takeAt(0)) delete item;
    for (HistoryRowView* view : views) {
        column->addWidget(view);
        view->show();
    }
    column->addStretch(1);
    rowViews_ = std::move(views);
}

void HistoryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardBackground{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
