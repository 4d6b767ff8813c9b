#pragma once

#include "CoreKit/KeyedListModel.h"
#include "DomainKit/Operations/OperationsContent.h"

#include <QtCore/QString>

namespace qiv {

class MessagesModel;

// One row of the messages list: the notice with what the list draws of it.
struct MessagesListRow {
    QString key;  // the notice's id
    OperationsContent item;
    bool selected = false;
    bool unread = false;
    QString time;
    // What one line of the row can show of the title and the body, bounded.
    QString title;
    QString summary;

    bool operator==(const MessagesListRow&) const = default;
};

// The messages list as an item model: the filtered notices of the messages
// model, newest first, keyed by id. Follows the model: on each change it
// works the rows out anew and tells views only what differs, so marking one
// notice read or selecting it changes its own row, and a further page
// inserts rows without touching those above. The model must outlive it.
class MessagesListModel final : public KeyedListModel<MessagesListRow> {
    Q_OBJECT

public:
    using Row = MessagesListRow;
    enum Role {
        // The notice's id (a std::string as QString).
        IDRole = Qt::UserRole + 1,
        TimeRole,
        SummaryRole,
        UnreadRole,
        SelectedRole,
    };

    explicit MessagesListModel(MessagesModel& model, QObject* parent = nullptr);

    // Works the rows out again (the list times move on with the clock).
    void refresh();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    MessagesModel& model_;
};

}  // namespace qiv
