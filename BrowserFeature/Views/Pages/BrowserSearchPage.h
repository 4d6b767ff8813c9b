#pragma once

#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QUrl>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qiv {

class BrowserSession;

// The own search service's page inside a tab: the query form with its three
// consent switches, suggestions, the message line, the summary with its
// sources, the numbered results of one page and the pager. A view over one
// search model: every request, page change and cancellation is the model's;
// a page button asks the model for another page of the results shown, never
// for the field's edited text. Links go only to `open`. Everything below the
// switches is rebuilt from the model on each change; leaving the window
// (being hidden or replaced, not the window being minimised) stops the model. The model and palette must outlive the
// page.
class BrowserSearchPage : public QScrollArea {
    Q_OBJECT

public:
    using Open = std::function<void(const QUrl&)>;

    BrowserSearchPage(BrowserSearchModel& model, Open open, const BrowserPalette& palette, QWidget* parent = nullptr);

    // The window's action: a new foreground tab through the session, which
    // takes http and https addresses only.
    static Open openInNewTab(BrowserSession& session);
    // The distinct source positions, ascending, each within 1...itemCount.
    static std::vector<int> citations(const BrowserSearchAnswer& answer, std::size_t itemCount);

    QLineEdit* queryField() const { return query_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* cancelButton() const { return cancel_; }
    QCheckBox* searchConsent() const { return consent_[0]; }
    QCheckBox* networkSuggestions() const { return consent_[1]; }
    QCheckBox* aiConsent() const { return consent_[2]; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void rebuildBelow();
    void fillBelow(QVBoxLayout& list);
    void submit();
    void showPage(int page);

    BrowserSearchModel& model_;
    // A closed tab drops its search model while this page may still be on
    // screen until its window hides; after that nothing here touches it.
    bool modelGone_ = false;
    Open open_;
    const BrowserPalette& palette_;
    QLineEdit* query_;
    QPushButton* search_;
    QPushButton* cancel_;
    QCheckBox* consent_[3];
    QWidget* aiNote_;
    QWidget* below_ = nullptr;
    QVBoxLayout* column_;
};

}  // namespace qiv
