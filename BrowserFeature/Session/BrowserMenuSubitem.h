#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// One row of a submenu of the browser menu. The menu panel carries out its
// action; the row only names it.
struct BrowserMenuSubitem {
    // What choosing the row asks for; only `Open` carries an address.
    struct Action {
        enum class Kind {
            Open,
            ShowAllHistory,
            ShowAllBookmarks,
            AddBookmark,
            Print,
            SavePDF,
            Share,
            CopyLink,
        };

        static Action open(QUrl url) { return {Kind::Open, std::move(url)}; }
        static Action of(Kind kind) { return {kind, std::nullopt}; }

        Kind kind = Kind::Open;
        std::optional<QUrl> url;

        bool operator==(const Action&) const = default;
    };

    // Stable within its submenu.
    QString id;
    QString title;
    // The quieter second text: the host of a history or bookmark row.
    std::optional<QString> detail;
    // As the shell shows it on Linux; display only.
    std::optional<QString> shortcut;
    bool isEnabled = true;
    Action action;

    bool operator==(const BrowserMenuSubitem&) const = default;
};

}  // namespace qiv
