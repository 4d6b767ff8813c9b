#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Library/BrowserClearDataModel.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Preferences/BrowserPreferences.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserBookmarkDraft.h"
#include "BrowserFeature/Session/BrowserModal.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The window's sheets: the bookmark and shortcut editors, settings, the
// translation sheet and clearing data. The sheet shown lives in the
// session's state (`modal`); this object opens, saves and closes them, and is
// what the sheet views take. Every save answers with the text the editor
// shows or closes the sheet itself, and every way out of a sheet is
// dismissModal(). `changed` follows the session's and, with one, the download
// centre's, whose confirmations and folder the sheets show. Main thread only;
// owned by its session.
class BrowserSheets final : public QObject {
    Q_OBJECT

public:
    BrowserSheets(BrowserSession& session, BrowserSession::StateWriter writer);
    ~BrowserSheets() override;

    std::optional<BrowserModal> modal() const;
    BrowserScope scope() const;
    // Not owned; may be absent.
    BrowserTranslationModel* translation() const;
    BrowserDownloadCenter* downloads() const;
    BrowserPreferences preferences() const;
    void setPreferences(const BrowserPreferences& preferences);
    // The engine the remote configuration chose, for the "default" choice.
    std::string configuredEngineName() const;
    bool canOpenSettings() const;
    void openSettings();
    void showNotice(const QString& text);
    // Built on first use.
    BrowserClearDataModel& clearData();

    // Lets work a sheet started ask after an await whether the sheets live.
    LifetimeGuard::Watch lifetime() const { return lifetime_.watch(); }

    // Shows `modal` as it is; the entry points below check first.
    void present(const BrowserModal& modal);
    void dismissModal();
    void presentSettings();
    void presentClearData();
    // Opens the translation sheet and fills it with the active page's text.
    void requestTranslation();

    void requestAddBookmark();
    void editBookmark(const QUrl& url);
    // None when saved; otherwise the text the editor shows.
    std::optional<QString> saveBookmark(const BrowserBookmarkDraft& draft);
    void removeBookmark(const QUrl& url);
    // The address typed text stands for, as the address field reads it.
    static std::optional<QUrl> bookmarkURL(const QString& text);

    // The defaults the user kept, then the user's own.
    std::vector<BrowserShortcut> shortcuts() const;
    bool canAddShortcut() const;
    void requestAddShortcut();
    void editShortcut(const QUrl& url);
    std::optional<QString> saveShortcut(const BrowserBookmarkDraft& draft);
    // Posts a notice whose action undoes this removal only.
    void removeShortcut(const QUrl& url);
    // Works once per removal.
    void undoShortcutRemoval();

Q_SIGNALS:
    void changed();

private:
    BrowserSession& session_;
    const BrowserSession::StateWriter writer_;
    std::unique_ptr<BrowserClearDataModel> clearData_;
    // The last shortcut removal, for its undo.
    struct ShortcutRemoval {
        BrowserLibraryState before;
        QUrl url;
    };
    std::optional<ShortcutRemoval> shortcutsBeforeRemoval_;
    // Raised whenever a translation preview must no longer be applied.
    int translationGeneration_ = 0;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
