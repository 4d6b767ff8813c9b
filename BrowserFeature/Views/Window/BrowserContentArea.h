#pragma once

#include "BrowserFeature/PagePort/BrowserPageError.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace qiv {

class BrowserSearchModel;
class BrowserSession;
class WebPageContainer;

// The region below the toolbar (and the find bar): it shows, for the
// session's active tab, the one view that fits: an internal page, the
// new-tab page, the error page, or the tab's live web page in a
// WebPageContainer. The choice is read from the session on every change; a
// new choice builds a new view, the same one keeps it. The pages themselves
// come from `Pages`, since the window builds the ones that need more than the
// session. The session and palette must outlive it.
class BrowserContentArea : public QWidget {
    Q_OBJECT

public:
    // What a builder returns becomes the area's; null shows only the background.
    struct Pages {
        std::function<QWidget*()> downloads;
        std::function<QWidget*(BrowserSearchModel&)> search;
        std::function<QWidget*()> newTab;
        std::function<QWidget*()> incognitoNewTab;
        std::function<QWidget*(const BrowserPageError&)> error;

        // The search page, the incognito new-tab page and the error page,
        // which need only the session; the others stay empty.
        static Pages standard(BrowserSession& session, const BrowserPalette& palette);
    };

    enum class Showing {
        Downloads,
        Search,
        // The search page without a search model: a hint what to choose.
        SearchHint,
        IncognitoNewTab,
        NewTab,
        Error,
        WebPage,
    };
    struct Choice {
        Showing showing = Showing::WebPage;
        std::optional<BrowserPageError> error;
        BrowserSearchModel* search = nullptr;

        bool operator==(const Choice&) const = default;
    };

    // The first that applies: the active tab's internal page, the new-tab
    // page of a tab without an address, the error page of a failed tab, its
    // web page (also with no tab or no live page).
    static Choice choose(const BrowserSession& session);

    BrowserContentArea(BrowserSession& session, Pages pages, const BrowserPalette& palette, QWidget* parent = nullptr);

    const Choice& choice() const { return choice_; }
    // The view shown now; null when nothing but the background shows.
    QWidget* shown() const { return shown_; }
    // Null unless a web page is the choice.
    WebPageContainer* pageContainer() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* build(const Choice& choice);

    BrowserSession& session_;
    Pages pages_;
    const BrowserPalette& palette_;
    Choice choice_;
    QWidget* shown_ = nullptr;
    bool built_ = false;
};

}  // namespace qiv
