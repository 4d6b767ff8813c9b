// The window's notices: posted, dismissed by id, and their actions, the
// download centre's among them.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Session/BrowserSheets.h"

namespace qiv {

void BrowserSession::showNotice(const QString& text, const std::optional<BrowserNoticeAction>& action) {
    if (state_->isEnded) return;
    ++noticeSerial_;
    edit()->notice = BrowserNotice{noticeSerial_, text, action};
}

void BrowserSession::dismissNotice(int noticeID) {
    // A timer of a notice already replaced leaves the newer one alone.
    if (!state_->notice || state_->notice->id != noticeID) return;
    edit()->notice.reset();
}

void BrowserSession::performNoticeAction(const BrowserNoticeAction& pressed) {
    // The caller may pass the shown notice's own action, which goes with it.
    const auto action = pressed;
    auto state = edit();
    state->notice.reset();
    switch (action.kind) {
        case BrowserNoticeAction::Kind::OpenDownload:
            if (downloads_) downloads_->open(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::RetryDownload:
            if (downloads_) downloads_->retry(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::EditBookmark: sheets_->editBookmark(action.url); break;
        case BrowserNoticeAction::Kind::UndoShortcutRemoval: sheets_->undoShortcutRemoval(); break;
    }
}

void BrowserSession::showDownloadNotice(const BrowserDownloadNotice& notice) {
    std::optional<BrowserNoticeAction> action;
    if (notice.action) {
        const auto id = QString::fromStdString(notice.downloadID);
        action = *notice.action == BrowserDownloadNotice::Action::OpenDownload ? BrowserNoticeAction::openDownload(id)
                                                                               : BrowserNoticeAction::retryDownload(id);
    }
    showNotice(QString::fromStdString(notice.text), action);
}

}  // namespace qiv
