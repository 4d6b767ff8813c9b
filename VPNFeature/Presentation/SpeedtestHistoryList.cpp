#include "VPNFeature/Presentation/SpeedtestHistoryList.h"

namespace qiv {

void SpeedtestHistoryList::setRows(std::vector<SpeedtestHistoryRow> rows) {
    std::vector<SpeedtestHistoryLine> lines;
    lines.reserve(rows.size());
    for (SpeedtestHistoryRow& row : rows) {
        QString key = row.id;
        lines.push_back(SpeedtestHistoryLine{std::move(key), std::move(row)});
    }
    replace(std::move(lines));
}

const SpeedtestHistoryRow* SpeedtestHistoryList::historyRow(const QModelIndex& index) const {
    const SpeedtestHistoryLine* line = rowAt(index);
    return line ? &line->row : nullptr;
}

QString SpeedtestHistoryList::spokenLabel(const SpeedtestHistoryRow& row) {
    return row.title + QStringLiteral("，") + row.subtitle + QStringLiteral("，") + row.values;
}

QVariant SpeedtestHistoryList::data(const QModelIndex& index, int role) const {
    const SpeedtestHistoryRow* row = historyRow(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: return row->title;
        case Qt::AccessibleTextRole: return spokenLabel(*row);
        default: return {};
    }
}

}  // namespace qiv
