#pragma once

#include "BrowserFeature/Views/Sheets/BrowserSheetSession.h"

namespace qiv {

class BrowserSession;

// The sheets' side of a window's session: every read and every call goes to
// the session as it stands, the download confirmations to the session's
// download centre. `changed` follows the session's changes (its sheet, its
// library and configuration among them) and the centre's. Main thread only;
// the session, and its centre, must outlive it.
class BrowserSessionSheets final : public BrowserSheetSession {
    Q_OBJECT

public:
    explicit BrowserSessionSheets(BrowserSession& session, QObject* parent = nullptr);

    BrowserSession& session() const { return session_; }

    std::optional<BrowserModal> modal() const override;
    BrowserScope scope() const override;
    BrowserTranslationModel* translation() const override;
    BrowserClearDataModel& clearData() override;
    BrowserDownloadCenter* downloads() const override;
    BrowserPreferences preferences() const override;
    void setPreferences(const BrowserPreferences& preferences) override;
    std::string configuredEngineName() const override;
    bool canOpenSettings() const override;
    void openSettings() override;

    void dismissModal() override;
    std::optional<QString> saveBookmark(const BrowserBookmarkDraft& draft) override;
    std::optional<QString> saveShortcut(const BrowserBookmarkDraft& draft) override;
    void removeBookmark(const QUrl& url) override;
    void removeShortcut(const QUrl& url) override;
    void presentClearData() override;
    void showNotice(const QString& text) override;

private:
    BrowserSession& session_;
};

}  // namespace qiv
