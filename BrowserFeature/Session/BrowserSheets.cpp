#include "BrowserFeature/Session/BrowserSheets.h"

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace qiv {

namespace {

const QString invalidAddress = BrowserStrings::invalidAddress();
const QString bookmarkLimit = BrowserStrings::bookmarkLimit();

QString shortcutLimitText(int limit) {
    return BrowserStrings::shortcutLimitOpen() + QString::number(limit) + BrowserStrings::shortcutLimitClose();
}

// The page's text for the translation sheet; none when the page could not
// give it. Delivered only while the session lives.
QCoro::Task<void> awaitPageText(LifetimeGuard::Watch alive, std::shared_ptr<QCoro::Task<QString>> reading,
                                std::function<void(const std::optional<QString>&)> deliver) {
    std::optional<QString> text;
    try {
        text = co_await std::move(*reading);
    } catch (const std::exception&) {
        // Reported as no text.
    }
    if (!alive) co_return;
    deliver(text);
}

// `now` with the one removal of `removed` taken back: the shortcut returns to
// its place and whatever changed since, additions included, stays. None when
// shortcuts added since have filled the room the removal made.
std::optional<BrowserLibraryState> withRemovalUndone(const BrowserLibraryState& before, const BrowserLibraryState& now,
                                                     const QUrl& removed) {
    const auto& then = before.snapshot();
    const auto& current = now.snapshot();
    auto users = current.userShortcuts;
    const auto was = std::find_if(then.userShortcuts.begin(), then.userShortcuts.end(),
                                  [&](const BrowserShortcut& s) { return s.url == removed; });
    const bool back =
        std::any_of(users.begin(), users.end(), [&](const BrowserShortcut& s) { return s.url == removed; });
    if (was != then.userShortcuts.end() && !back) {
        if (users.size() >= BrowserLibraryState::userShortcutLimit) return std::nullopt;
        const auto index = std::min(static_cast<std::size_t>(was - then.userShortcuts.begin()), users.size());
        users.insert(users.begin() + static_cast<std::ptrdiff_t>(index), *was);
    }
    auto removedDefaults = current.removedDefaultShortcuts;
    const auto& earlierRemoved = then.removedDefaultShortcuts;
    if (std::find(earlierRemoved.begin(), earlierRemoved.end(), removed) == earlierRemoved.end())
        std::erase(removedDefaults, removed);
    return BrowserLibraryState(BrowserLibrarySnapshot(current.history, current.bookmarks, current.recentSearches,
                                                      std::move(users), std::move(removedDefaults)));
}

}  // namespace

BrowserSheets::BrowserSheets(BrowserSession& session, BrowserSession::StateWriter writer)
    : session_(session), writer_(writer) {
    connect(&session_, &BrowserSession::changed, this, &BrowserSheets::changed);
    if (auto* centre = session_.downloads())
        connect(centre, &BrowserDownloadCenter::changed, this, &BrowserSheets::changed);
}

BrowserSheets::~BrowserSheets() {
    lifetime_.end();
}

std::optional<BrowserModal> BrowserSheets::modal() const {
    return session_.state().modal;
}

BrowserScope BrowserSheets::scope() const {
    return session_.scope();
}

BrowserTranslationModel* BrowserSheets::translation() const {
    return session_.state().translation;
}

BrowserDownloadCenter* BrowserSheets::downloads() const {
    return session_.downloads();
}

BrowserPreferences BrowserSheets::preferences() const {
    return session_.state().preferences;
}

void BrowserSheets::setPreferences(const BrowserPreferences& preferences) {
    session_.setPreferences(preferences);
}

std::string BrowserSheets::configuredEngineName() const {
    return session_.state().configuration.searchTemplate.engineName();
}

bool BrowserSheets::canOpenSettings() const {
    return bool(session_.actions().openSettings);
}

void BrowserSheets::openSettings() {
    if (const auto& open = session_.actions().openSettings) open();
}

void BrowserSheets::showNotice(const QString& text) {
    session_.notices().show(text);
}

BrowserClearDataModel& BrowserSheets::clearData() {
    if (!clearData_) {
        const auto alive = lifetime_.watch();
        clearData_ = std::make_unique<BrowserClearDataModel>(
            session_.library(), writer_.websiteData(), writer_.clock(), [this, alive] {
                if (!alive) return;
                writer_.edit()->closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
            });
    }
    return *clearData_;
}

void BrowserSheets::present(const BrowserModal& modal) {
    writer_.edit()->modal = modal;
}

void BrowserSheets::dismissModal() {
    auto state = writer_.edit();
    ++translationGeneration_;
    if (state->modal && state->modal->kind == BrowserModal::Kind::Translation && state->translation)
        state->translation->clear();
    state->modal.reset();
}

void BrowserSheets::presentSettings() {
    present(BrowserModal::settings());
}

void BrowserSheets::presentClearData() {
    if (session_.scope() == BrowserScope::Incognito) return;
    auto state = writer_.edit();
    clearData().reset();
    state->modal = BrowserModal::clearData();
}

void BrowserSheets::requestTranslation() {
    auto* page = session_.activePage();
    auto* translation = session_.state().translation;
    if (!session_.hasActiveWebPage() || !page || !translation || !translation->state().available) return;
    const auto tabID = session_.activeTabID();
    const auto tab = session_.activeTab();
    const auto url = tab ? tab->url : std::nullopt;
    translation->clear();
    auto state = writer_.edit();
    const int generation = ++translationGeneration_;
    state->modal = BrowserModal::translation();
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto reading = std::make_shared<QCoro::Task<QString>>(page->translationText());
    auto deliver = [this, model = QPointer<BrowserTranslationModel>(translation), generation, tabID,
                    url](const std::optional<QString>& text) {
        // A newer request, a closed or replaced sheet: the answer is stale.
        const auto& modal = session_.state().modal;
        if (generation != translationGeneration_ || !modal || modal->kind != BrowserModal::Kind::Translation) return;
        if (!text) {
            session_.notices().show(BrowserStrings::translationNoText());
            return;
        }
        const auto active = session_.activeTab();
        if (session_.activeTabID() != tabID || (active ? active->url : std::nullopt) != url || !model) return;
        model->setInput(*text);
    };
    spawn([alive = lifetime_.watch(), reading, deliver] { return awaitPageText(alive, reading, deliver); }, this);
}

// Bookmarks.

void BrowserSheets::requestAddBookmark() {
    const auto tab = session_.activeTab();
    const auto url = session_.bookmarkableURL();
    if (session_.state().isEnded || !url || !tab) return;
    BrowserBookmarkDraft draft{std::nullopt, session_.title(*tab), url->toString(QUrl::FullyEncoded)};
    for (const auto& bookmark : session_.library().state().bookmarks()) {
        if (bookmark.url != *url) continue;
        draft.original = bookmark.url;
        draft.title = QString::fromStdString(bookmark.title);
        break;
    }
    present(BrowserModal::bookmark(draft));
}

void BrowserSheets::editBookmark(const QUrl& url) {
    for (const auto& bookmark : session_.library().state().bookmarks()) {
        if (bookmark.url != url) continue;
        present(
            BrowserModal::bookmark({url, QString::fromStdString(bookmark.title), url.toString(QUrl::FullyEncoded)}));
        return;
    }
}

std::optional<QString> BrowserSheets::saveBookmark(const BrowserBookmarkDraft& draft) {
    const auto url = bookmarkURL(draft.urlText);
    if (!url) return invalidAddress;
    auto& library = session_.library();
    try {
        if (draft.original) {
            library.updateBookmark(*draft.original, draft.title.toStdString(), *url);
        } else {
            library.addBookmark(*url, draft.title.toStdString(), writer_.clock().now());
        }
    } catch (const BrowserLibraryError& error) {
        switch (error.kind()) {
            case BrowserLibraryError::Kind::BookmarkLimitReached: return bookmarkLimit;
            case BrowserLibraryError::Kind::DuplicateBookmark: return BrowserStrings::bookmarkDuplicate();
            default: return invalidAddress;
        }
    }
    auto state = writer_.edit();
    state->modal.reset();
    session_.notices().show(draft.original ? BrowserStrings::bookmarkUpdated() : BrowserStrings::bookmarkAdded());
    return std::nullopt;
}

void BrowserSheets::removeBookmark(const QUrl& url) {
    auto state = writer_.edit();
    session_.library().removeBookmark(url);
    if (state->modal && state->modal->kind == BrowserModal::Kind::Bookmark && state->modal->draft.original == url)
        state->modal.reset();
    session_.notices().show(BrowserStrings::bookmarkDeleted());
}

std::optional<QUrl> BrowserSheets::bookmarkURL(const QString& text) {
    const auto resolution = ResolveBrowserInputUseCase{}.resolveInput(text.toStdString());
    if (resolution.kind() != BrowserInputResolution::Kind::OpenURL) return std::nullopt;
    QUrl url = resolution.url();
    if (!url.isValid()) return std::nullopt;
    // "https://a.example" and "https://a.example/" make one bookmark.
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    if (!url.isValid()) return std::nullopt;
    const auto rebuilt = url.toString(QUrl::FullyEncoded).toStdString();
    return ValidateRemoteURLUseCase{}(rebuilt, RemoteURLPurpose::Navigate).url;
}

// Shortcuts.

std::vector<BrowserShortcut> BrowserSheets::shortcuts() const {
    return session_.library().state().shortcuts(session_.state().configuration.defaultShortcuts);
}

bool BrowserSheets::canAddShortcut() const {
    return session_.library().state().snapshot().userShortcuts.size() < BrowserLibraryState::userShortcutLimit;
}

void BrowserSheets::requestAddShortcut() {
    if (!canAddShortcut()) {
        session_.notices().show(shortcutLimitText(static_cast<int>(BrowserLibraryState::userShortcutLimit)));
        return;
    }
    present(BrowserModal::shortcut({}));
}

void BrowserSheets::editShortcut(const QUrl& url) {
    for (const auto& shortcut : shortcuts()) {
        if (shortcut.url != url) continue;
        present(
            BrowserModal::shortcut({url, QString::fromStdString(shortcut.title), url.toString(QUrl::FullyEncoded)}));
        return;
    }
}

std::optional<QString> BrowserSheets::saveShortcut(const BrowserBookmarkDraft& draft) {
    const auto url = bookmarkURL(draft.urlText);
    if (!url) return invalidAddress;
    const auto& defaults = session_.state().configuration.defaultShortcuts;
    auto& library = session_.library();
    try {
        if (draft.original) {
            library.updateShortcut(*draft.original, draft.title.toStdString(), *url, defaults);
        } else {
            library.addShortcut(draft.title.toStdString(), *url, defaults);
        }
    } catch (const BrowserLibraryError& error) {
        switch (error.kind()) {
            case BrowserLibraryError::Kind::ShortcutLimitReached: return shortcutLimitText(error.limit());
            case BrowserLibraryError::Kind::DuplicateBookmark: return BrowserStrings::shortcutDuplicate();
            default: return invalidAddress;
        }
    }
    writer_.edit()->modal.reset();
    return std::nullopt;
}

void BrowserSheets::removeShortcut(const QUrl& url) {
    auto state = writer_.edit();
    auto& library = session_.library();
    shortcutsBeforeRemoval_ = ShortcutRemoval{library.state(), url};
    library.removeShortcut(url, state->configuration.defaultShortcuts);
    session_.notices().show(BrowserStrings::shortcutRemoved(), BrowserNoticeAction::undoShortcutRemoval());
}

void BrowserSheets::undoShortcutRemoval() {
    const auto removal = std::exchange(shortcutsBeforeRemoval_, std::nullopt);
    if (!removal) return;
    const auto restored = withRemovalUndone(removal->before, session_.library().state(), removal->url);
    if (!restored) {
        session_.notices().show(shortcutLimitText(static_cast<int>(BrowserLibraryState::userShortcutLimit)));
        return;
    }
    session_.library().restoreShortcuts(*restored);
}

}  // namespace qiv
