#pragma once

#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/Session/BrowserMenuItem.h"
#include "BrowserFeature/Session/BrowserMenuSubitem.h"

#include <QtCore/QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace qiv {

// The rules of the browser menu: which entries it shows in which sections,
// which are enabled, the hint beside a disabled one, the zoom steps and the
// submenu rows. Pure functions of a context (and the library state for the
// rows), so the same context always draws the same menu.
class BrowserMenuModel {
public:
    BrowserMenuModel() = delete;

    static constexpr std::size_t recentHistoryLimit = 10;
    static constexpr std::size_t bookmarkLimit = 15;
    static QString unavailableHelp();

    static std::vector<std::vector<BrowserMenuItem>> sections(const BrowserMenuContext& context);
    static bool isEnabled(BrowserMenuItem item, const BrowserMenuContext& context);
    // Why a disabled entry is disabled; none for an enabled one.
    static std::optional<QString> help(BrowserMenuItem item, const BrowserMenuContext& context);
    static bool canZoomIn(const BrowserMenuContext& context);
    static bool canZoomOut(const BrowserMenuContext& context);
    static bool showsAccount(const BrowserMenuContext& context);

    // Up to ten recent pages (none in incognito), then "显示全部历史记录".
    static std::vector<BrowserMenuSubitem> historySubitems(const BrowserLibraryState& state,
                                                           const BrowserMenuContext& context);
    // "为此页添加书签…", up to fifteen bookmarks, then "显示全部书签".
    static std::vector<BrowserMenuSubitem> bookmarkSubitems(const BrowserLibraryState& state,
                                                            const BrowserMenuContext& context);
    static std::vector<BrowserMenuSubitem> printShareSubitems(const BrowserMenuContext& context);
};

}  // namespace qiv
