#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace qiv {

// The one button a notice may carry.
struct BrowserNoticeAction {
    enum class Kind {
        OpenDownload,
        RetryDownload,
        EditBookmark,
        UndoShortcutRemoval,
    };

    static BrowserNoticeAction openDownload(QString id) { return {Kind::OpenDownload, std::move(id), {}}; }
    static BrowserNoticeAction retryDownload(QString id) { return {Kind::RetryDownload, std::move(id), {}}; }
    static BrowserNoticeAction editBookmark(QUrl url) { return {Kind::EditBookmark, {}, std::move(url)}; }
    static BrowserNoticeAction undoShortcutRemoval() { return {Kind::UndoShortcutRemoval, {}, {}}; }

    // "打开", "重试", "编辑", "撤销".
    QString title() const;

    Kind kind = Kind::UndoShortcutRemoval;
    // The download's, for the two download actions.
    QString downloadID;
    // EditBookmark only.
    QUrl url;

    bool operator==(const BrowserNoticeAction&) const = default;
};

}  // namespace qiv
