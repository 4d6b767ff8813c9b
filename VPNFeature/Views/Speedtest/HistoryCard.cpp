#include "VPNFeature/Views/Speedtest/HistoryCard.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Speedtest/HistoryListView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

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
    headerRow->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::speedtestHistoryTitle), QivTypography::cardTitle,
                                      QivColors::Text::primary, header),
                         0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    clear_ = new QivButton(QString::fromUtf8(VPNStrings::speedtestClearHistory),
                           QivButtonStyle::link(QivColors::Text::tertiary), header);
    clear_->setObjectName(QStringLiteral("speedtest.clearHistory"));
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_.requestClearHistory(); });
    headerRow->addWidget(clear_, 0, Qt::AlignVCenter);
    stack->addWidget(header);

    rowsArea_ = new HistoryListView(rows_, this);
    rowsArea_->setObjectName(QStringLiteral("speedtest.history.rows"));
    stack->addWidget(rowsArea_, 1);

    emptyPane_ = new QWidget(this);
    auto* emptyStack = new QVBoxLayout(emptyPane_);
    emptyStack->setContentsMargins(0, int(emptyTop), 0, 0);
    empty_ = makeVPNLabel(QString::fromUtf8(VPNStrings::speedtestHistoryEmpty), QivTypography::caption,
                          QivColors::Text::tertiary, emptyPane_, Qt::AlignLeft | Qt::AlignTop, true);
    empty_->setObjectName(QStringLiteral("speedtest.history.empty"));
    emptyStack->addWidget(empty_);
    emptyStack->addStretch(1);
    stack->addWidget(emptyPane_, 1);

    connect(&model_, &SpeedtestModel::changed, this, &HistoryCard::refresh);
    connect(&model_, &SpeedtestModel::historyAged, this, &HistoryCard::refresh);
    refresh();
}

HistoryCard::~HistoryCard() {
    // The list goes before the model it draws.
    delete rowsArea_;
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

    rows_.setRows(hasHistory ? model_.historyRows() : std::vector<SpeedtestHistoryRow>{});
}

void HistoryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
