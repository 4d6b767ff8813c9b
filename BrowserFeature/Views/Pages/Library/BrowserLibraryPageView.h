#pragma once

#include "BrowserFeature/Library/BrowserLibrarySection.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Types.h"

#include <QtCore/QTimeZone>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractScrollArea;
class QStackedWidget;

namespace qiv {

class BrowserLibraryListModel;
class BrowserLibraryPageModel;
class BrowserModalHost;
class BrowserSheets;
class LibraryList;
class NoticeToast;

// The history and bookmarks page of the main window's sidebar: a card with
// the section switch, the section's search field, clearing the history (after
// a question) and the clear-data sheet above the shown section's rows or its
// empty state. A view over the library page model, its session and the
// library: the section, both search texts and the question live in the model,
// every action is one call of the model; the rows come from a library list
// model the page keeps on the model's section and search text, and the rest
// is recomputed on every change. Given the window's sheets, the page lays
// them over itself in the light palette; given a sleeper, the session's
// notices posted while it is on screen show over its bottom edge (what the
// user does here is told here). The model (and the sheets and sleeper) must
// outlive the page.
class BrowserLibraryPageView : public QWidget {
    Q_OBJECT

public:
    // Asks whether to clear the whole history and calls `answer` once with
    // the user's choice; the page keeps the model's question open till then.
    using ConfirmClearHistory = std::function<void(QWidget& page, std::function<void(bool)> answer)>;

    static constexpr int searchWidth = 280;
    static constexpr int controlHeight = 34;

    // The clock dates the day titles; it must outlive the page.
    BrowserLibraryPageView(BrowserLibraryPageModel& model, const Clock& clock, BrowserSheets* sheets = nullptr,
                           Sleeper* sleeper = nullptr, QWidget* parent = nullptr);

    // The time zone of the day titles and visit times; the system's until set.
    void setTimeZone(const QTimeZone& zone);
    void setConfirmClearHistory(ConfirmClearHistory confirm) { confirm_ = std::move(confirm); }
    // The platform's alert: "清空浏览记录？", its one sentence, "清空" and "取消".
    static void askWithMessageBox(QWidget& page, std::function<void(bool)> answer);

    QAbstractButton* sectionButton(BrowserLibrarySection section) const;
    QLineEdit* searchField() const { return search_; }
    QPushButton* clearHistoryButton() const { return clearHistory_; }
    QAbstractButton* clearDataButton() const { return clearData_; }
    LibraryList* list() const { return list_; }
    BrowserLibraryListModel& rows() const { return *rows_; }
    QAbstractScrollArea* scrollArea() const;
    // Shown instead of the list when no row is left.
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyDetail() const { return emptyDetail_; }
    // Null without a sheet session.
    BrowserModalHost* modalHost() const { return modalHost_; }
    // Null without a sleeper.
    NoticeToast* noticeToast() const { return toast_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void askIfWanted();
    void clipList();

    BrowserLibraryPageModel& model_;
    const Clock& clock_;
    ConfirmClearHistory confirm_;
    bool asking_ = false;
    QAbstractButton* sections_[2];
    QLineEdit* search_;
    QPushButton* clearHistory_;
    QAbstractButton* clearData_;
    QStackedWidget* content_;
    BrowserLibraryListModel* rows_;
    LibraryList* list_;
    QWidget* empty_;
    QLabel* emptySymbol_;
    QLabel* emptyTitle_;
    QLabel* emptyDetail_;
    BrowserModalHost* modalHost_ = nullptr;
    NoticeToast* toast_ = nullptr;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
