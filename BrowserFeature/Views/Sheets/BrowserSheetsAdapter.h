#pragma once

#include "BrowserFeature/Views/Sheets/BrowserSheetSession.h"

namespace qiv {

class BrowserSheets;

// The sheet views' BrowserSheetSession over a window's sheets object: every
// read and every call goes to the sheets as they stand, the download
// confirmations to the session's download centre. `changed` follows the
// sheets' changes (the sheet shown, the library and configuration among
// them) and the centre's. Main thread only; the sheets, and the centre, must
// outlive it.
class BrowserSheetsAdapter final : public BrowserSheetSession {
    Q_OBJECT

public:
    explicit BrowserSheetsAdapter(BrowserSheets& sheets, QObject* parent = nullptr);

    BrowserSheets& sheets() const { return sheets_; }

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
    BrowserSheets& sheets_;
};

}  // namespace qiv
