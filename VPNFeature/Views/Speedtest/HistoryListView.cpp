#include "VPNFeature/Views/Speedtest/HistoryListView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"
#include "VPNFeature/Views/Speedtest/SpeedtestToneColour.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

QString historyLineElided(const QivTextStyle& style, const QString& text, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

double historyLineValuesWidth(const QString& values) {
    return std::ceil(MonospacedDigits::width(QivTypography::labelMedium.font(), values));
}

double historyLineTextsWidth(const SpeedtestHistoryRow& row, double width) {
    return width - historyLineValuesWidth(row.values) - std::max(HistoryListView::leastGap, HistoryListView::spacing);
}

// Draws one line of the history; nothing of the style's selection or focus.
class HistoryLineDelegate final : public QStyledItemDelegate {
public:
    HistoryLineDelegate(SpeedtestHistoryList& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, int(SpeedtestMetrics::historyRowHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const SpeedtestHistoryRow* row = model_.historyRow(index);
        if (!row) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(option.rect);
        const double titleHeight = QivTypography::labelMedium.lineHeight;
        const double subtitleHeight = QivTypography::micro.lineHeight;
        const double top = bounds.top() + (bounds.height() - titleHeight - subtitleHeight) / 2;
        const double texts = std::max(0.0, historyLineTextsWidth(*row, bounds.width()));

        qivTextStyle(*painter, QivTypography::labelMedium);
        qivForeground(*painter, QivColors::Text::primary);
        painter->drawText(QRectF(bounds.left(), top, texts, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          HistoryListView::shownTitle(*row, bounds.width()));
        qivTextStyle(*painter, QivTypography::micro);
        qivForeground(*painter, QivColors::Text::tertiary);
        painter->drawText(QRectF(bounds.left(), top + titleHeight, texts, subtitleHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, HistoryListView::shownSubtitle(*row, bounds.width()));

        const double values = historyLineValuesWidth(row->values);
        qivTextStyle(*painter, QivTypography::labelMedium);
        qivForeground(*painter, speedtestToneColour(row->tone));
        MonospacedDigits::draw(*painter, QRectF(bounds.right() + 1 - values, bounds.top(), values, bounds.height()),
                               Qt::AlignRight, row->values);

        painter->fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), HistoryListView::dividerHeight),
                          QivColors::Border::default_.color());
        painter->restore();
    }

private:
    SpeedtestHistoryList& model_;
};

}  // namespace

HistoryListView::HistoryListView(SpeedtestHistoryList& model, QWidget* parent) : QListView(parent), model_(model) {
    setModel(&model_);
    setItemDelegate(new HistoryLineDelegate(model_, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The lines lie on the card.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QString HistoryListView::shownTitle(const SpeedtestHistoryRow& row, double width) {
    return historyLineElided(QivTypography::labelMedium, row.title, historyLineTextsWidth(row, width));
}

QString HistoryListView::shownSubtitle(const SpeedtestHistoryRow& row, double width) {
    return historyLineElided(QivTypography::micro, row.subtitle, historyLineTextsWidth(row, width));
}

}  // namespace qiv
