#pragma once

#include "CoreKit/KeyedListModel.h"
#include "VPNFeature/Presentation/SpeedtestFormat.h"

#include <vector>

namespace qiv {

// One line of the speed-test history list, keyed by its result's id.
struct SpeedtestHistoryLine {
    QString key;
    SpeedtestHistoryRow row;

    bool operator==(const SpeedtestHistoryLine&) const = default;
};

// The speed-test history as an item model, newest first. Its owner hands it
// the rows worded anew (on every change of the speed test and whenever the
// history aged); it tells views only what differs, by result id, so a
// result that ages changes its own row and a new result inserts one. Main
// thread only.
class SpeedtestHistoryList final : public KeyedListModel<SpeedtestHistoryLine> {
    Q_OBJECT

public:
    using KeyedListModel::KeyedListModel;

    void setRows(std::vector<SpeedtestHistoryRow> rows);
    // Null for an index of another model or out of range.
    const SpeedtestHistoryRow* historyRow(const QModelIndex& index) const;

    // The title, the subtitle and the speeds, as one element reads them.
    static QString spokenLabel(const SpeedtestHistoryRow& row);

    // The title to show, the spoken label to read.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace qiv
