#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "ShellFeature/Pages/ModelPageRefresh.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace qiv {

class MessagesModel;
class QivToastOverlay;

// One notice in the messages list: its category tile, the title with the
// time (and the unread dot), and the one-line summary; the whole row clicks.
class MessageRow : public QAbstractButton {
    Q_OBJECT

public:
    MessageRow(const OperationsContent& item, bool selected, const QString& time, const QString& summary,
               std::function<void()> action, QWidget* parent = nullptr);

    const OperationsContent& item() const { return item_; }
    bool selected() const { return selected_; }

    static constexpr int rowHeight = 64;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OperationsContent item_;
    bool selected_;
};

// The messages page: the list card with the category tabs, the mark-all-read
// and load-more controls, and the selected notice's detail card, side by side
// or (stacked) one above the other, with the model's toast over it. It holds
// nothing of its own: every model change rebuilds it on the next turn, and
// each control calls one operation of the model. Coming into view it starts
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

    static constexpr int listWidth = 400;
    static constexpr int stackedListHeight = 420;
    static constexpr int stackedDetailMinimumHeight = 320;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* makeList();
    QWidget* makeHeader();
    QWidget* makeContent();
    QWidget* makeRows();
    QWidget* makeDetail();
    QAbstractButton* makeCategoryButton(std::optional<OperationsNoticeCategory> category, const QString& title);

    MessagesModel& model_;
    bool stacked_;
    QivToastOverlay* toast_ = nullptr;
    QWidget* body_ = nullptr;
    QPointer<QScrollArea> rows_;
    int rowsScroll_ = 0;
    QPointer<QScrollArea> tabs_;
    int tabsScroll_ = 0;
    ModelPageRefresh refresh_;
};

}  // namespace qiv
