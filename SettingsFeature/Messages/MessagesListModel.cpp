#include "SettingsFeature/Messages/MessagesListModel.h"

#include "SettingsFeature/Messages/MessagesModel.h"

namespace qiv {

MessagesListModel::MessagesListModel(MessagesModel& model, QObject* parent) : KeyedListModel(parent), model_(model) {
    connect(&model_, &MessagesModel::changed, this, &MessagesListModel::refresh);
    refresh();
}

void MessagesListModel::refresh() {
    const std::optional<std::string>& selectedId = model_.selectedId();
    std::vector<Row> next;
    for (OperationsContent& item : model_.visibleItems()) {
        Row row;
        row.key = QString::fromStdString(item.id);
        row.selected = selectedId && *selectedId == item.id;
        row.unread = item.read != true;
        row.time = model_.listTime(item);
        row.title = MessagesModel::rowTitle(item);
        row.summary = MessagesModel::summary(item);
        row.item = std::move(item);
        next.push_back(std::move(row));
    }
    replace(std::move(next));
}

QVariant MessagesListModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: return row->title;
        case Qt::AccessibleTextRole:
            return (row->unread ? QStringLiteral("未读，") : QString()) + row->title + QStringLiteral("，") + row->time;
        case IDRole: return row->key;
        case TimeRole: return row->time;
        case SummaryRole: return row->summary;
        case UnreadRole: return row->unread;
        case SelectedRole: return row->selected;
        default: return {};
    }
}

Qt::ItemFlags MessagesListModel::flags(const QModelIndex& index) const {
    if (!rowAt(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qiv
