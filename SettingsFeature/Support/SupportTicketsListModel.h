#pragma once

#include "CoreKit/KeyedListModel.h"

#include <QtCore/QString>

namespace qiv {

class SupportTicketsModel;

// One row of the ticket list: what the list draws of a ticket.
struct SupportTicketsListRow {
    QString key;  // the ticket's id
    QString title;
    // The status word's label; only "resolved" reads as solved.
    QString status;
    bool resolved = false;

    bool operator==(const SupportTicketsListRow&) const = default;
};

// The user's tickets as an item model, keyed by id and in the list's order.
// Follows the tickets model: on each change it works the rows out anew and
// tells views only what differs, so a further page inserts rows below and a
// reload that changes one ticket's status changes its row alone. The model
// must outlive it.
class SupportTicketsListModel final : public KeyedListModel<SupportTicketsListRow> {
    Q_OBJECT

public:
    using Row = SupportTicketsListRow;
    enum Role {
        // The ticket's id (a std::string as QString).
        IDRole = Qt::UserRole + 1,
        StatusRole,
        ResolvedRole,
    };

    explicit SupportTicketsListModel(SupportTicketsModel& model, QObject* parent = nullptr);

    void refresh();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SupportTicketsModel& model_;
};

}  // namespace qiv
