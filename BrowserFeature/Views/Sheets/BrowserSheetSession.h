#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Library/BrowserClearDataModel.h"
#include "BrowserFeature/Preferences/BrowserPreferences.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserBookmarkDraft.h"
#include "BrowserFeature/Session/BrowserModal.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// What the sheets read of a window's session and the calls they make. The
// sheets validate and store nothing: every save answers with the session's
// error text or closes the sheet itself, and every way out of a sheet is
// dismissModal(). Main thread only; `changed` follows every change of what
// is read here.
class BrowserSheetSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<BrowserModal> modal() const = 0;
    virtual BrowserScope scope() const = 0;
    // Not owned; may be absent.
    virtual BrowserTranslationModel* translation() const = 0;
    virtual BrowserClearDataModel& clearData() = 0;
    // Not owned; may be absent.
    virtual BrowserDownloadCenter* downloads() const = 0;
    virtual BrowserPreferences preferences() const = 0;
    virtual void setPreferences(const BrowserPreferences& preferences) = 0;
    // The engine the remote configuration chose, for the "default" choice.
    virtual std::string configuredEngineName() const = 0;
    virtual bool canOpenSettings() const = 0;
    virtual void openSettings() = 0;

    virtual void dismissModal() = 0;
    // None on success, when the session has closed the sheet.
    virtual std::optional<QString> saveBookmark(const BrowserBookmarkDraft& draft) = 0;
    virtual std::optional<QString> saveShortcut(const BrowserBookmarkDraft& draft) = 0;
    virtual void removeBookmark(const QUrl& url) = 0;
    virtual void removeShortcut(const QUrl& url) = 0;
    virtual void presentClearData() = 0;
    virtual void showNotice(const QString& text) = 0;

    // Lets work a sheet started ask after an await whether the session lives.
    LifetimeGuard::Watch lifetime() const { return lifetime_.watch(); }

Q_SIGNALS:
    void changed();

private:
    LifetimeGuard lifetime_;
};

}  // namespace qiv
