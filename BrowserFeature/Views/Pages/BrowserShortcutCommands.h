#pragma once

#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/BrowserShortcut.h"
#include "BrowserFeature/Session/BrowserBookmarkDraft.h"

#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

class BrowserSession;

// The shortcut operations of a window's session that the new-tab grid calls:
// the list shown, adding, editing, removing and undoing a removal. The session
// has no shortcut operations of its own yet, so these work on its library and
// notices; the editor sheet is opened through `openEditor` until the session
// can name it in its modal. Main thread; the session must outlive it.
class BrowserShortcutCommands {
public:
    using OpenEditor = std::function<void(const BrowserBookmarkDraft&)>;

    BrowserShortcutCommands(BrowserSession& session, OpenEditor openEditor);

    BrowserSession& session() const { return session_; }
    BrowserLibrary& library() const;

    // The configuration's defaults less the removed ones and those a user
    // shortcut replaces, then the user's own, in stored order.
    std::vector<BrowserShortcut> shortcuts() const;
    // Fewer than the limit of user shortcuts.
    bool canAdd() const;

    // At the limit a notice without action; otherwise the editor, empty.
    void requestAdd();
    // The editor on the shortcut shown for `url`; nothing for any other address.
    void edit(const QUrl& url);
    // Removes it, keeps the lists as they were and posts "已移除" with undo.
    void remove(const QUrl& url);
    // Puts back the two shortcut lists kept by the last removal, once.
    void undoRemoval();

private:
    BrowserSession& session_;
    OpenEditor openEditor_;
    std::optional<BrowserLibrary::State> beforeRemoval_;
};

}  // namespace qiv
