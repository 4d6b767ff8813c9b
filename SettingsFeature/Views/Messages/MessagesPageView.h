#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "SettingsFeature/Messages/MessagesListModel.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QScrollArea;
class QTextLayout;
class QVBoxLayout;

namespace qiv {

class MessagesModel;
class QivToastOverlay;
class MessageRow;
template <class Row, class Widget>
class QivRowsInSight;
using MessagesRowsInSight = QivRowsInSight<MessagesListRow, MessageRow>;

// One notice in the messages list: its category tile, the title with the
// time (and the unread dot), and the one-line summary; the whole row clicks.
class MessageRow : public QAbstractButton {
    Q_OBJECT

public:
    MessageRow(const MessagesListRow& row, std::function<void()> action, QWidget* parent = nullptr);
    ~MessageRow() override;

    const OperationsContent& item() const { return row_.item; }
    bool selected() const { return row_.selected; }
    // Shows the row's new state (it is read, selected or its time moved on).
    void setRow(const MessagesListRow& row);

    static constexpr int rowHeight = 64;
    static constexpr int rowSpacing = 4;

    // How many times the row has cut its title and summary to its width: once
    // for each width and look (read or unread) it was drawn at, not per paint.
    int layoutCount() const { return layoutCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The title and summary as one line of this width shows them, laid out.
    struct Cut {
        int width = -1;
        bool unread = false;
        std::unique_ptr<QTextLayout> title;
        std::unique_ptr<QTextLayout> summary;
    };
    const Cut& cutFor(int titleWidth, int summaryWidth);

    MessagesListRow row_;
    Cut cut_;
    int layoutCount_ = 0;
};

// The messages list's rows in the list model's order, in a column as high
// as all of them, scrolling in `scroll`: a row's MessageRow is made only
// while it is in sight, so a long list costs what a short one does. A row
// kept in sight follows its notice's changes in place. A click on a row (or
// Space on it, Tab going from row to row) is `activated` with its id. Hidden
// while the list is empty. The model and the scroll area must outlive it.
// Main thread.
class MessagesRowList : public QWidget {
    Q_OBJECT

public:
    MessagesRowList(MessagesListModel& model, QAbstractScrollArea& scroll,
                    std::function<void(const std::string& id)> activated, QWidget* parent = nullptr);

    // The rows made now, in the list's order.
    std::vector<MessageRow*> rows() const;
    // The row of a notice while it is made, else null.
    MessageRow* row(const QString& id) const;
    // Scrolls the list until the notice's row is in sight; null when it is not listed.
    MessageRow* scrollTo(const QString& id);

private:
    MessagesListModel& model_;
    QAbstractScrollArea& scroll_;
    std::function<void(const std::string&)> activated_;
    MessagesRowsInSight* rows_ = nullptr;
};

// The messages page: the list card with the category tabs, the mark-all-read
// and load-more controls, and the selected notice's detail card, side by side
// or (stacked) one above the other, with the model's toast over it. It holds
// nothing of its own: the rows follow the messages list model row by row;
// the header, the list's state, the load-more control and the detail are
// made again on the turn after a model change; each control calls one
// operation of the model. Coming into view it starts
// the model's appear(), cancelled when the page leaves. The model and the
// sleeper must outlive it. Main thread.
class MessagesPageView : public QWidget {
    Q_OBJECT

public:
    MessagesPageView(MessagesModel& model, bool stacked, Sleeper& sleeper, QWidget* parent = nullptr);
    ~MessagesPageView() override;

    bool stacked() const { return stacked_; }
    void setStacked(bool stacked);
    QivToastOverlay& toast() const { return *toast_; }
    // Builds now what a model change has scheduled.
    void rebuildNow() { refresh_.rebuildNow(); }
    MessagesListModel& listModel() { return list_; }
    MessagesRowList* rowList() const { return rowList_; }

    static constexpr int listWidth = 400;
    static constexpr int stackedListHeight = 420;
    static constexpr int stackedDetailMinimumHeight = 320;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void follow();
    QWidget* makeList();
    QWidget* makeHeader();
    QWidget* makeState();
    QWidget* makeRows();
    QWidget* makeLoadMore();
    QWidget* makeDetail();
    QAbstractButton* makeCategoryButton(std::optional<OperationsNoticeCategory> category, const QString& title);

    MessagesModel& model_;
    MessagesListModel list_;
    bool stacked_;
    QivToastOverlay* toast_ = nullptr;
    QWidget* body_ = nullptr;
    // Parts of the body: made again on a change, but the rows.
    QPointer<QVBoxLayout> listStack_;
    QPointer<QWidget> header_;
    QPointer<QWidget> state_;
    QPointer<QScrollArea> rows_;
    QPointer<QLabel> filteredEmpty_;
    QPointer<QVBoxLayout> rowsStack_;
    QPointer<MessagesRowList> rowList_;
    QPointer<QWidget> loadMore_;
    QPointer<QWidget> detailCard_;
    QPointer<QWidget> detail_;
    QPointer<QScrollArea> tabs_;
    int tabsScroll_ = 0;
    int rowsScroll_ = 0;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
