#include "BrowserFeature/Session/BrowserNoticeAction.h"

namespace qiv {

QString BrowserNoticeAction::title() const {
    switch (kind) {
        case Kind::OpenDownload: return QStringLiteral("打开");
        case Kind::RetryDownload: return QStringLiteral("重试");
        case Kind::EditBookmark: return QStringLiteral("编辑");
        case Kind::UndoShortcutRemoval: return QStringLiteral("撤销");
    }
    return {};
}

}  // namespace qiv
