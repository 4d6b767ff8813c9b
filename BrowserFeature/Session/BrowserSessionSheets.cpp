// The session's sheets apart from bookmarks and clearing data, the new-tab
// shortcuts as the session sees them, and the incognito and menu entry points.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace qiv {

namespace {

constexpr std::size_t maxDefaultShortcuts = 10;
constexpr std::size_t maxShortcutTitleLength = 100;

// A server-given default shortcut, with its title trimmed; none when unusable.
std::optional<BrowserShortcut> usableDefault(const BrowserShortcut& shortcut) {
    const auto title = unicode::trimWhitespace(shortcut.title);
    if (title.empty() || unicode::scalarCount(title) > maxShortcutTitleLength) return std::nullopt;
    const auto& url = shortcut.url;
    if (url.scheme().toLower() != QStringLiteral("https")) return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
    const auto text = url.toString(QUrl::FullyEncoded).toStdString();
    if (!ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::Navigate).url) return std::nullopt;
    return BrowserShortcut{title, url};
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

QString shortcutLimitText(int limit) {
    return QStringLiteral("最多添加 ") + QString::number(limit) + QStringLiteral(" 个快捷方式");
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
    const bool back = std::any_of(users.begin(), users.end(), [&](const BrowserShortcut& s) { return s.url == removed; });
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

void BrowserSession::updateConfiguration(const BrowserConfiguration& next) {
    // The tab and live-page limits stay those of construction.
    auto merged = state_.configuration;
    merged.searchTemplate = next.searchTemplate;
    merged.homeURL = next.homeURL;
    merged.translationEnabled = next.translationEnabled;
    merged.searchAIEnabled = next.searchAIEnabled;
    merged.defaultShortcuts = next.defaultShortcuts;
    Change change(*this);
    for (auto& [id, model] : searchModels_) model->updateAI(next.searchAIEnabled);
    if (state_.translation) state_.translation->updateAvailability(next.translationEnabled);
    if (!(merged == state_.configuration)) state_.configuration = std::move(merged);
}

void BrowserSession::updateRemoteConfiguration(const AppConfig& config) {
    BrowserConfiguration next(config, state_.configuration.maxTabs, state_.configuration.maxLiveWebViews);
    // The remote configuration carries no shortcuts.
    next.defaultShortcuts = state_.configuration.defaultShortcuts;
    updateConfiguration(next);
}

void BrowserSession::updateDefaultShortcuts(const std::vector<BrowserShortcut>& shortcuts) {
    std::vector<BrowserShortcut> kept;
    for (const auto& shortcut : shortcuts) {
        if (kept.size() == maxDefaultShortcuts) break;
        auto usable = usableDefault(shortcut);
        if (!usable) continue;
        const bool repeated = std::any_of(kept.begin(), kept.end(),
                                          [&](const BrowserShortcut& k) { return k.url == usable->url; });
        if (!repeated) kept.push_back(std::move(*usable));
    }
    if (kept == state_.configuration.defaultShortcuts) return;
    Change change(*this);
    state_.configuration.defaultShortcuts = std::move(kept);
}

void BrowserSession::dismissModal() {
    Change change(*this);
    ++translationPreviewGeneration_;
    if (state_.modal && state_.modal->kind == BrowserModal::Kind::Translation && state_.translation)
        state_.translation->clear();
    state_.modal.reset();
}

void BrowserSession::requestTranslation() {
    auto* page = activePage();
    auto* translation = state_.translation;
    if (!hasActiveWebPage() || !page || !translation || !translation->state().available) return;
    const auto tabID = activeTabID();
    const auto tab = activeTab();
    const auto url = tab ? tab->url : std::nullopt;
    translation->clear();
    Change change(*this);
    const int generation = ++translationPreviewGeneration_;
    state_.modal = BrowserModal::translation();
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto reading = std::make_shared<QCoro::Task<QString>>(page->translationText());
    auto deliver = [this, model = QPointer<BrowserTranslationModel>(translation), generation, tabID,
                    url](const std::optional<QString>& text) {
        // A newer request, a closed or replaced sheet: the answer is stale.
        if (generation != translationPreviewGeneration_ || !state_.modal ||
            state_.modal->kind != BrowserModal::Kind::Translation)
            return;
        if (!text) {
            showNotice(QStringLiteral("无法读取网页正文，你可以粘贴需要翻译的文字"));
            return;
        }
        const auto active = activeTab();
        if (activeTabID() != tabID || (active ? active->url : std::nullopt) != url || !model) return;
        model->setInput(*text);
    };
    spawn([alive = lifetime_.watch(), reading, deliver] { return awaitPageText(alive, reading, deliver); }, this);
}

void BrowserSession::presentSettings() {
    Change change(*this);
    state_.modal = BrowserModal::settings();
}

std::vector<BrowserShortcut> BrowserSession::shortcuts() const {
    return library_.state().shortcuts(state_.configuration.defaultShortcuts);
}

bool BrowserSession::canAddShortcut() const {
    return library_.state().snapshot().userShortcuts.size() < BrowserLibraryState::userShortcutLimit;
}

void BrowserSession::requestAddShortcut() {
    if (!canAddShortcut()) {
        showNotice(shortcutLimitText(static_cast<int>(BrowserLibraryState::userShortcutLimit)));
        return;
    }
    Change change(*this);
    state_.modal = BrowserModal::shortcut({});
}

void BrowserSession::editShortcut(const QUrl& url) {
    for (const auto& shortcut : shortcuts()) {
        if (shortcut.url != url) continue;
        Change change(*this);
        state_.modal = BrowserModal::shortcut(
            {url, QString::fromStdString(shortcut.title), url.toString(QUrl::FullyEncoded)});
        return;
    }
}

std::optional<QString> BrowserSession::saveShortcut(const BrowserBookmarkDraft& draft) {
    const auto url = bookmarkURL(draft.urlText);
    const QString invalid = QStringLiteral("请输入有效的网址（http 或 https）");
    if (!url) return invalid;
    const auto& defaults = state_.configuration.defaultShortcuts;
    try {
        if (draft.original) {
            library_.updateShortcut(*draft.original, draft.title.toStdString(), *url, defaults);
        } else {
            library_.addShortcut(draft.title.toStdString(), *url, defaults);
        }
    } catch (const BrowserLibraryError& error) {
        switch (error.kind()) {
            case BrowserLibraryError::Kind::ShortcutLimitReached: return shortcutLimitText(error.limit());
            case BrowserLibraryError::Kind::DuplicateBookmark: return QStringLiteral("该网址已在快捷方式中");
            default: return invalid;
        }
    }
    Change change(*this);
    state_.modal.reset();
    return std::nullopt;
}

void BrowserSession::removeShortcut(const QUrl& url) {
    Change change(*this);
    shortcutsBeforeRemoval_ = ShortcutRemoval{library_.state(), url};
    library_.removeShortcut(url, state_.configuration.defaultShortcuts);
    showNotice(QStringLiteral("已移除"), BrowserNoticeAction::undoShortcutRemoval());
}

void BrowserSession::undoShortcutRemoval() {
    // Works once per removal.
    const auto removal = std::exchange(shortcutsBeforeRemoval_, std::nullopt);
    if (!removal) return;
    const auto restored = withRemovalUndone(removal->before, library_.state(), removal->url);
    if (!restored) {
        showNotice(shortcutLimitText(static_cast<int>(BrowserLibraryState::userShortcutLimit)));
        return;
    }
    library_.restoreShortcuts(*restored);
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
