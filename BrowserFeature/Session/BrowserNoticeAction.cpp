#include "BrowserFeature/Session/BrowserNoticeAction.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

QString BrowserNoticeAction::title() const {
    switch (kind) {
        case Kind::OpenDownload: return BrowserStrings::noticeOpen();
        case Kind::RetryDownload: return BrowserStrings::noticeRetry();
        case Kind::EditBookmark: return BrowserStrings::noticeEdit();
        case Kind::UndoShortcutRemoval: return BrowserStrings::noticeUndo();
    }
    return {};
}

}  // namespace qiv
