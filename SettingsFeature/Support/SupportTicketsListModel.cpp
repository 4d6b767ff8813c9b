#include "SettingsFeature/Support/SupportTicketsListModel.h"

#include "SettingsFeature/Support/SupportTicketsModel.h"

namespace qiv {

SupportTicketsListModel::SupportTicketsListModel(SupportTicketsModel& model, QObject* parent)
    : KeyedListModel(parent), model_(model) {
    connect(&model_, &SupportTicketsModel::changed, this, &SupportTicketsListModel::refresh);
    refresh();
}

void SupportTicketsListModel::refresh() {
    std::vector<Row> next;
    for (const OperationsTicket& ticket : model_.items()) {
        next.push_back(Row{QString::fromStdString(ticket.id), SupportTicketsModel::shownTitle(ticket),
                           SupportTicketsModel::statusText(ticket.status), ticket.status == "resolved"});
    }
    replace(std::move(next));
}

QVariant SupportTicketsListModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: return row->title;
        case Qt::AccessibleTextRole: return row->title + QStringLiteral("，") + row->status;
        case IDRole: return row->key;
        case StatusRole: return row->status;
        case ResolvedRole: return row->resolved;
        default: return {};
    }
}

Qt::ItemFlags SupportTicketsListModel::flags(const QModelIndex& index) const {
    if (!rowAt(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qiv
