#include "BrowserFeature/Session/BrowserNotices.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"

namespace qiv {

BrowserNotices::BrowserNotices(BrowserSession& session, BrowserSession::StateWriter writer)
    : session_(session), writer_(writer) {
    connect(&session_, &BrowserSession::changed, this, &BrowserNotices::changed);
}

const std::optional<BrowserNotice>& BrowserNotices::notice() const {
    return session_.state().notice;
}

void BrowserNotices::show(const QString& text, const std::optional<BrowserNoticeAction>& action) {
    if (session_.state().isEnded) return;
    ++serial_;
    writer_.edit()->notice = BrowserNotice{serial_, text, action};
}

void BrowserNotices::showDownload(const BrowserDownloadNotice& notice) {
    std::optional<BrowserNoticeAction> action;
    if (notice.action) {
        const auto id = QString::fromStdString(notice.downloadID);
        action = *notice.action == BrowserDownloadNotice::Action::OpenDownload ? BrowserNoticeAction::openDownload(id)
                                                                               : BrowserNoticeAction::retryDownload(id);
    }
    show(QString::fromStdString(notice.text), action);
}

void BrowserNotices::dismiss(int noticeID) {
    // A timer of a notice already replaced leaves the newer one alone.
    const auto& shown = notice();
    if (!shown || shown->id != noticeID) return;
    writer_.edit()->notice.reset();
}

void BrowserNotices::perform(const BrowserNoticeAction& pressed) {
    // The caller may pass the shown notice's own action, which goes with it.
    const auto action = pressed;
    auto state = writer_.edit();
    state->notice.reset();
    auto* downloads = session_.downloads();
    switch (action.kind) {
        case BrowserNoticeAction::Kind::OpenDownload:
            if (downloads) downloads->open(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::RetryDownload:
            if (downloads) downloads->retry(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::EditBookmark: session_.sheets().editBookmark(action.url); break;
        case BrowserNoticeAction::Kind::UndoShortcutRemoval: session_.sheets().undoShortcutRemoval(); break;
    }
}

}  // namespace qiv
