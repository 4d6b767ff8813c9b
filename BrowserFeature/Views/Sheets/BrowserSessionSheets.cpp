#include "BrowserFeature/Views/Sheets/BrowserSessionSheets.h"

#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

BrowserSessionSheets::BrowserSessionSheets(BrowserSession& session, QObject* parent)
    : BrowserSheetSession(parent), session_(session) {
    // The session's `changed` comes after each of its finer signals, its
    // sheet's included, so it alone is followed there.
    connect(&session_, &BrowserSession::changed, this, &BrowserSheetSession::changed);
    if (auto* centre = session_.downloads())
        connect(centre, &BrowserDownloadCenter::changed, this, &BrowserSheetSession::changed);
}

std::optional<BrowserModal> BrowserSessionSheets::modal() const { return session_.state().modal; }

BrowserScope BrowserSessionSheets::scope() const { return session_.scope(); }

BrowserTranslationModel* BrowserSessionSheets::translation() const { return session_.state().translation; }

BrowserClearDataModel& BrowserSessionSheets::clearData() { return session_.clearData(); }

BrowserDownloadCenter* BrowserSessionSheets::downloads() const { return session_.downloads(); }

BrowserPreferences BrowserSessionSheets::preferences() const { return session_.state().preferences; }

void BrowserSessionSheets::setPreferences(const BrowserPreferences& preferences) {
    session_.setPreferences(preferences);
}

std::string BrowserSessionSheets::configuredEngineName() const {
    return session_.state().configuration.searchTemplate.engineName();
}

bool BrowserSessionSheets::canOpenSettings() const { return bool(session_.actions().openSettings); }

void BrowserSessionSheets::openSettings() {
    if (const auto& open = session_.actions().openSettings) open();
}

void BrowserSessionSheets::dismissModal() { session_.dismissModal(); }

std::optional<QString> BrowserSessionSheets::saveBookmark(const BrowserBookmarkDraft& draft) {
    return session_.saveBookmark(draft);
}

std::optional<QString> BrowserSessionSheets::saveShortcut(const BrowserBookmarkDraft& draft) {
    return session_.saveShortcut(draft);
}

void BrowserSessionSheets::removeBookmark(const QUrl& url) { session_.removeBookmark(url); }

void BrowserSessionSheets::removeShortcut(const QUrl& url) { session_.removeShortcut(url); }

void BrowserSessionSheets::presentClearData() { session_.presentClearData(); }

void BrowserSessionSheets::showNotice(const QString& text) { session_.showNotice(text); }

}  // namespace qiv
