#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportTicketsListModel.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractScrollArea;

namespace qiv {

class QivElidedLabel;
template <class Row, class Widget>
class QivRowsInSight;
class TicketRow;
using TicketRows = QivRowsInSight<SupportTicketsListRow, TicketRow>;

// A ticket status word's label and its colour: only the exact word
// "resolved" reads as solved, in the success colour.
struct TicketStatusLook {
    QString label;
    QivColorToken token;

    static TicketStatusLook of(const std::string& status);
};

// One ticket in the list, 56 high with a divider across its top edge: the
// title on one line over the status label, and "›" at the trailing edge; the
// whole row clicks.
class TicketRow : public QAbstractButton {
    Q_OBJECT

public:
    TicketRow(const SupportTicketsListRow& row, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return text(); }
    const TicketStatusLook& status() const { return status_; }
    // The row's ticket changed in place.
    void show(const SupportTicketsListRow& row);

    QSize sizeHint() const override;

    static constexpr int rowHeight = 56;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TicketStatusLook status_;
    // The title on its line, cut to the room left of "›".
    QivElidedLabel* title_;
};

// The support centre's left column while it lists the user's tickets or shows
// one of them: "返回" and (on the list) "提交新问题" over either "我的工单"
// with the list area (a placeholder for loading, failure or no tickets, else
// the rows and "加载更多" while there is a further page) or the open ticket's
// conversation with "继续沟通". It holds nothing of its own: a change of what
// it shows rebuilds it on the next turn, except the rows, which follow the
// ticket list model row by row (so the list keeps its scrolling and focus);
// each control calls one operation of a model. Only the rows and the messages
// in sight are made, so a long list or ticket costs what a short one does.
// It starts no load when shown.
// The models must outlive it. Main thread.
class TicketsPanel : public QWidget {
    Q_OBJECT

public:
    TicketsPanel(SupportCenterModel& center, SupportTicketsModel& model, QWidget* parent = nullptr);
    ~TicketsPanel() override;

    // Builds now what a model change has scheduled.
    void rebuildNow();

    // The row of a ticket while the list shows it in sight, else null.
    TicketRow* rowWidget(const QString& id) const;
    // How many rows are made now.
    int rowsMade() const;

    static constexpr int inset = 24;
    static constexpr int headerBottom = 14;

private:
    void rebuild();
    QWidget* makeHeader(bool listing);
    QWidget* makeList();
    QWidget* makeRows();
    QWidget* makeDetail(const OperationsTicket& ticket);
    void load(bool more);

    // What the panel builds from the model; the rows follow the list model
    // instead, and other changes (the composer, the FAQ, a toast) leave the
    // build, its selection and its scrolling alone.
    struct Shown {
        bool listed = false;
        std::string cursor;
        LoadState state;
        std::optional<OperationsTicket> current;
        bool operator==(const Shown&) const = default;
    };

    SupportCenterModel& center_;
    SupportTicketsModel& model_;
    SupportTicketsListModel list_;
    std::optional<Shown> shown_;
    // The rows while the list shows (made only while in sight).
    QPointer<TicketRows> rows_;
    QWidget* body_ = nullptr;
    QPointer<QAbstractScrollArea> scroll_;
    // The list's or the conversation's offset, kept across rebuilds of the same view.
    int scrollOffset_ = 0;
    std::string scrolled_;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
