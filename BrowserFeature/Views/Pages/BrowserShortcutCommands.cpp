#include "BrowserFeature/Views/Pages/BrowserShortcutCommands.h"

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

BrowserShortcutCommands::BrowserShortcutCommands(BrowserSession& session, OpenEditor openEditor)
    : session_(session), openEditor_(std::move(openEditor)) {}

BrowserLibrary& BrowserShortcutCommands::library() const { return session_.library(); }

std::vector<BrowserShortcut> BrowserShortcutCommands::shortcuts() const {
    return library().state().shortcuts(session_.state().configuration.defaultShortcuts);
}

bool BrowserShortcutCommands::canAdd() const {
    return library().state().snapshot().userShortcuts.size() < BrowserLibrary::State::userShortcutLimit;
}

void BrowserShortcutCommands::requestAdd() {
    if (!canAdd()) {
        session_.showNotice(
            QStringLiteral("最多添加 %1 个快捷方式").arg(int(BrowserLibrary::State::userShortcutLimit)));
        return;
    }
    if (openEditor_) openEditor_(BrowserBookmarkDraft{});
}

void BrowserShortcutCommands::edit(const QUrl& url) {
    for (const auto& shortcut : shortcuts()) {
        if (shortcut.url != url) continue;
        if (openEditor_)
            openEditor_(BrowserBookmarkDraft{url, QString::fromStdString(shortcut.title),
                                             url.toString(QUrl::FullyEncoded)});
        return;
    }
}

void BrowserShortcutCommands::remove(const QUrl& url) {
    const auto before = library().state();
    try {
        library().removeShortcut(url, session_.state().configuration.defaultShortcuts);
    } catch (const BrowserLibraryError&) {
        return;
    }
    beforeRemoval_ = before;
    session_.showNotice(QStringLiteral("已移除"), BrowserNoticeAction::undoShortcutRemoval());
}

void BrowserShortcutCommands::undoRemoval() {
    if (!beforeRemoval_) return;
    const auto earlier = std::move(*beforeRemoval_);
    beforeRemoval_.reset();
    library().restoreShortcuts(earlier);
}

}  // namespace qiv
