#pragma once

#include "BrowserFeature/Rules/BrowserDownloadKind.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// One line of the downloads list: a section title ("正在下载 · 2" or a day),
// the card of a running or paused download, or the row of an ended one,
// with everything the list draws of it. A download's line is keyed by its
// id, so it keeps its place in a view when it moves from running to ended.
struct BrowserDownloadListRow {
    enum class Kind { Header, Running, Ended };
    // The one action of an ended download's row.
    enum class Action {
        None,
        // "文件已删除", a text that still asks the centre to open.
        MissingMark,
        Reveal,
        Open,
        Retry,
    };

    QString key;
    Kind kind = Kind::Header;
    // The section title or the file name.
    QString title;
    // The rest is a download's.
    std::string id;
    QString detail;
    BrowserDownloadKind fileKind = BrowserDownloadKind::Other;
    bool paused = false;
    bool failed = false;
    // A finished download whose file has gone.
    bool missing = false;
    // received / total within 0...1; 0 for an unknown size.
    double fraction = 0;
    // The size is unknown or zero.
    bool indeterminate = false;
    // "已暂停", "42%", or none for a running download of unknown size.
    std::optional<QString> statusMark;
    Action action = Action::None;
    // An ended row below another of its day.
    bool showsDivider = false;
    // The last ended row of its day.
    bool endsGroup = false;
    // What a drag carries: the file of a present finished download.
    std::optional<QUrl> dragURL;

    bool isDownload() const { return kind != Kind::Header; }
    bool operator==(const BrowserDownloadListRow&) const = default;
};

}  // namespace qiv
