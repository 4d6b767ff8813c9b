#include "BrowserFeature/Views/Sheets/BrowserSheetsAdapter.h"

#include "BrowserFeature/Session/BrowserSheets.h"

namespace qiv {

BrowserSheetsAdapter::BrowserSheetsAdapter(BrowserSheets& sheets, QObject* parent)
    : BrowserSheetSession(parent), sheets_(sheets) {
    // The sheets follow the session's `changed`, which comes after each of
    // its finer signals, its sheet's included, so it alone is followed here.
    connect(&sheets_, &BrowserSheets::changed, this, &BrowserSheetSession::changed);
    if (auto* centre = sheets_.downloads())
        connect(centre, &BrowserDownloadCenter::changed, this, &BrowserSheetSession::changed);
}

std::optional<BrowserModal> BrowserSheetsAdapter::modal() const {
    return sheets_.modal();
}

BrowserScope BrowserSheetsAdapter::scope() const {
    return sheets_.scope();
}

BrowserTranslationModel* BrowserSheetsAdapter::translation() const {
    return sheets_.translation();
}

BrowserClearDataModel& BrowserSheetsAdapter::clearData() {
    return sheets_.clearData();
}

BrowserDownloadCenter* BrowserSheetsAdapter::downloads() const {
    return sheets_.downloads();
}

BrowserPreferences BrowserSheetsAdapter::preferences() const {
    return sheets_.preferences();
}

void BrowserSheetsAdapter::setPreferences(const BrowserPreferences& preferences) {
    sheets_.setPreferences(preferences);
}

std::string BrowserSheetsAdapter::configuredEngineName() const {
    return sheets_.configuredEngineName();
}

bool BrowserSheetsAdapter::canOpenSettings() const {
    return sheets_.canOpenSettings();
}

void BrowserSheetsAdapter::openSettings() {
    sheets_.openSettings();
}

void BrowserSheetsAdapter::dismissModal() {
    sheets_.dismissModal();
}

std::optional<QString> BrowserSheetsAdapter::saveBookmark(const BrowserBookmarkDraft& draft) {
    return sheets_.saveBookmark(draft);
}

std::optional<QString> BrowserSheetsAdapter::saveShortcut(const BrowserBookmarkDraft& draft) {
    return sheets_.saveShortcut(draft);
}

void BrowserSheetsAdapter::removeBookmark(const QUrl& url) {
    sheets_.removeBookmark(url);
}

void BrowserSheetsAdapter::removeShortcut(const QUrl& url) {
    sheets_.removeShortcut(url);
}

void BrowserSheetsAdapter::presentClearData() {
    sheets_.presentClearData();
}

void BrowserSheetsAdapter::showNotice(const QString& text) {
    sheets_.showNotice(text);
}

}  // namespace qiv
