// Putting content into tabs: opening, submitting, searching, internal pages,
// and the incognito and menu entry points.
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "CoreKit/Unicode.h"

namespace qiv {

namespace {

constexpr std::size_t maxOwnSearchLength = 512;

}  // namespace

void BrowserSession::open(const QUrl& url, std::optional<BrowserTabKind> kind, BrowserOpenDisposition disposition,
                          const std::optional<std::string>& openerID, bool background) {
    if (state_->isEnded) return;
    const auto tabKind = kind.value_or(BrowserTabKind::Web);
    const auto active = activeTab();
    const bool intoCurrent = active && (disposition == BrowserOpenDisposition::CurrentTab || isBlank(*active));
    auto state = edit();

    if (intoCurrent) {
        if (!BrowserTab::isWebURL(url)) return;
        auto* controller = tab(active->id());
        if (!controller || !controller->navigate(url, tabKind)) return;
    } else {
        std::optional<BrowserTab> added;
        try {
            added.emplace(makeID_(), scope_, tabKind, url, "", false, 0, clock_.now());
        } catch (const BrowserTabsError&) {
            return;
        }
        const auto previous = group().activeTabID();
        if (!addTab(*added, openerID)) return;
        if (background && previous) {
            try {
                adopt(state_->tabs.selectTab(*previous, clock_.now()).tabs);
            } catch (const BrowserTabsError&) {}
        } else {
            ensureActivePage();
        }
    }
    document_->closeFind();
    scheduleSave();
}

void BrowserSession::submit(const QString& text, BrowserOpenDisposition disposition) {
    if (state_->isEnded) return;
    if (const auto page = BrowserInternalPages::parse(text.toStdString())) {
        openInternalPage(*page);
        return;
    }
    const auto resolution = resolver_.resolveInput(text.toStdString());
    switch (resolution.kind()) {
        case BrowserInputResolution::Kind::OpenURL: open(resolution.url(), std::nullopt, disposition); break;
        case BrowserInputResolution::Kind::Search:
            search(QString::fromStdString(resolution.text()), disposition);
            break;
        case BrowserInputResolution::Kind::Empty: break;
    }
}

void BrowserSession::perform(const BrowserSuggestionAction& action, BrowserOpenDisposition disposition) {
    switch (action.kind()) {
        case BrowserSuggestionAction::Kind::Search: search(QString::fromStdString(action.query()), disposition); break;
        case BrowserSuggestionAction::Kind::Open: open(action.url(), std::nullopt, disposition); break;
    }
}

void BrowserSession::search(const QString& text, BrowserOpenDisposition disposition) {
    // An ended session opens nothing, the own search page included.
    if (state_->isEnded) return;
    const auto active = activeTab();
    const bool activeBlank = active && isBlank(*active);

    if (state_->preferences.engine != BrowserSearchEngineChoice::Qiv) {
        auto query = BrowserLibraryState::normalizedQuery(text.toStdString());
        if (!query) query = text.trimmed().toStdString();
        if (query->empty()) return;
        const auto url = resolver_.searchURL(*query, searchTemplate().templateText());
        if (!url) return;
        if (scope_ == BrowserScope::Normal) library_.recordSearch(*query, clock_.now());
        if (state_->preferences.searchInNewTab && !activeBlank) disposition = BrowserOpenDisposition::NewTab;
        open(*url, BrowserTabKind::SearchResults, disposition);
        return;
    }

    const auto trimmed = text.trimmed();
    if (unicode::scalarCount(trimmed.toStdString()) > maxOwnSearchLength) {
        notices_->show(BrowserStrings::searchTooLong());
        return;
    }
    if (!searchFactory_) {
        notices_->show(BrowserStrings::searchUnavailable());
        return;
    }
    auto state = edit();
    const bool stays =
        disposition == BrowserOpenDisposition::CurrentTab && (!state_->preferences.searchInNewTab || activeBlank);
    if (stays) {
        if (auto* controller = active ? tab(active->id()) : nullptr) {
            controller->forgetPage();
            try {
                const auto updated = active->updating({.kind = BrowserTabKind::NewTab, .title = ""});
                adopt(state->tabs.updateTab(updated).tabs);
            } catch (const BrowserTabsError&) {
                // The tab record stays as it was.
            }
            controller->showInternalPage(BrowserInternalPage::Search);
        }
    } else {
        const auto blank = blankTab();
        if (!addTab(blank, std::nullopt)) return;
        if (auto* controller = tab(blank.id())) controller->showInternalPage(BrowserInternalPage::Search);
    }
    document_->closeFind();
    scheduleSave();

    if (auto* controller = activeController()) {
        if (!controller->searchModel()) controller->setSearchModel(searchFactory_());
        auto* model = controller->searchModel();
        if (!model) return;
        model->updateAI(state->configuration.searchAIEnabled);
        if (!state->configuration.searchAIEnabled) model->setAIConsent(false);
        model->prepare(text);
        ++state->revision;
    }
}

void BrowserSession::openInternalPage(BrowserInternalPage page) {
    if (state_->isEnded) return;
    for (const auto& shown : group().tabs()) {
        if (internalPage(shown.id()) != page) continue;
        if (shown.id() != activeTabID()) selectTab(shown.id());
        return;
    }
    auto state = edit();
    document_->closeFind();
    if (const auto active = activeTab(); active && isBlank(*active)) {
        if (auto* controller = tab(active->id())) controller->showInternalPage(page);
        return;
    }
    const auto blank = blankTab();
    if (!addTab(blank, std::nullopt)) return;
    if (auto* controller = tab(blank.id())) controller->showInternalPage(page);
    scheduleSave();
}

void BrowserSession::openInIncognito(const QUrl& url) {
    if (!BrowserTab::isWebURL(url)) return;
    if (scope_ == BrowserScope::Incognito) {
        open(url, std::nullopt, BrowserOpenDisposition::NewTab);
    } else if (actions_.openIncognito) {
        actions_.openIncognito(url);
    }
}

std::optional<QUrl> BrowserSession::incognitoTarget(const QString& text) const {
    const auto resolution = resolver_.resolveInput(text.toStdString());
    switch (resolution.kind()) {
        case BrowserInputResolution::Kind::OpenURL: return resolution.url();
        case BrowserInputResolution::Kind::Search: {
            const auto query = BrowserLibraryState::normalizedQuery(resolution.text()).value_or(resolution.text());
            return resolver_.searchURL(query, searchTemplate().templateText());
        }
        case BrowserInputResolution::Kind::Empty: break;
    }
    return std::nullopt;
}

void BrowserSession::openInIncognito(const QString& text) {
    if (const auto url = incognitoTarget(text)) openInIncognito(*url);
}

void BrowserSession::openFromMenu(const QUrl& url) {
    open(url, std::nullopt, BrowserOpenDisposition::CurrentTab);
}

}  // namespace qiv
