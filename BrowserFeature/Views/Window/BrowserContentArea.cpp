#include "BrowserFeature/Views/Window/BrowserContentArea.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/Pages/BrowserSearchPage.h"
#include "BrowserFeature/Views/Pages/IncognitoNewTabContent.h"
#include "BrowserFeature/Views/Window/WebPageContainer.h"
#include "DesignKit/Painting/QivStyling.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

namespace qiv {

BrowserContentArea::Pages BrowserContentArea::Pages::standard(BrowserSession& session, const BrowserPalette& palette) {
    Pages pages;
    pages.search = [&session, &palette](BrowserSearchModel& model) -> QWidget* {
        return new BrowserSearchPage(model, BrowserSearchPage::openInNewTab(session), palette);
    };
    pages.incognitoNewTab = [&session, &palette]() -> QWidget* { return new IncognitoNewTabContent(session, palette); };
    pages.error = [&session, &palette](const BrowserPageError& error) -> QWidget* {
        return new BrowserErrorPage(error, BrowserErrorPage::Commands::of(session), palette);
    };
    return pages;
}

BrowserContentArea::Choice BrowserContentArea::choose(const BrowserSession& session) {
    if (const auto internal = session.activeInternalPage()) {
        if (*internal == BrowserInternalPage::Downloads) return {Showing::Downloads, std::nullopt, nullptr};
        if (auto* search = session.activeSearch()) return {Showing::Search, std::nullopt, search};
        return {Showing::SearchHint, std::nullopt, nullptr};
    }
    if (const auto tab = session.activeTab(); tab && !tab->url)
        return {session.scope() == BrowserScope::Incognito ? Showing::IncognitoNewTab : Showing::NewTab, std::nullopt,
                nullptr};
    // Before the page: a failed tab shows its error even while its page lives.
    if (auto error = session.activeRuntime().error) return {Showing::Error, std::move(error), nullptr};
    return {Showing::WebPage, std::nullopt, nullptr};
}

BrowserContentArea::BrowserContentArea(BrowserSession& session, Pages pages, const BrowserPalette& palette,
                                       QWidget* parent)
    : QWidget(parent), session_(session), pages_(std::move(pages)), palette_(palette) {
    setObjectName(QStringLiteral("browserContentArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&session_, &BrowserSession::changed, this, [this] { refresh(); });
    refresh();
}

WebPageContainer* BrowserContentArea::pageContainer() const { return qobject_cast<WebPageContainer*>(shown_); }

void BrowserContentArea::refresh() {
    const Choice wanted = choose(session_);
    if (!built_ || wanted != choice_) {
        built_ = true;
        choice_ = wanted;
        if (shown_) {
            shown_->hide();
            // Later: the press that changed the choice may still be running
            // in it. A hosted page view is handed back at once.
            if (auto* container = pageContainer()) container->follow(nullptr, session_.state().focusRequest);
            shown_->deleteLater();
        }
        shown_ = build(choice_);
        if (shown_) {
            shown_->setParent(this);
            shown_->setGeometry(rect());
            shown_->show();
        }
    }
    if (auto* container = pageContainer()) container->follow(session_.activePage(), session_.state().focusRequest);
    if (auto* error = qobject_cast<BrowserErrorPage*>(shown_)) error->refresh();
}

QWidget* BrowserContentArea::build(const Choice& choice) {
    const auto make = [](const std::function<QWidget*()>& builder) { return builder ? builder() : nullptr; };
    switch (choice.showing) {
        case Showing::Downloads: return make(pages_.downloads);
        case Showing::Search: return pages_.search ? pages_.search(*choice.search) : nullptr;
        case Showing::SearchHint: {
            auto* hint = new QLabel(BrowserStrings::searchNeedsQivSearch());
            hint->setObjectName(QStringLiteral("searchHint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setWordWrap(true);
            qivForeground(*hint, palette_.textPrimary);
            return hint;
        }
        case Showing::IncognitoNewTab: return make(pages_.incognitoNewTab);
        case Showing::NewTab: return make(pages_.newTab);
        case Showing::Error: return pages_.error ? pages_.error(*choice.error) : nullptr;
        case Showing::WebPage: return new WebPageContainer(palette_);
    }
    return nullptr;
}

void BrowserContentArea::resizeEvent(QResizeEvent*) {
    if (shown_) shown_->setGeometry(rect());
}

void BrowserContentArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.chromeBackground.color());
}

}  // namespace qiv
