#pragma once

#include "BrowserFeature/Session/BrowserBookmarkDraft.h"

namespace qiv {

// The one sheet shown over the browser. Only the two editors carry a draft.
struct BrowserModal {
    enum class Kind {
        Bookmark,
        Shortcut,
        Translation,
        ClearData,
        Settings,
    };

    static BrowserModal bookmark(BrowserBookmarkDraft draft) { return {Kind::Bookmark, std::move(draft)}; }
    static BrowserModal shortcut(BrowserBookmarkDraft draft) { return {Kind::Shortcut, std::move(draft)}; }
    static BrowserModal translation() { return {Kind::Translation, {}}; }
    static BrowserModal clearData() { return {Kind::ClearData, {}}; }
    static BrowserModal settings() { return {Kind::Settings, {}}; }

    Kind kind = Kind::Settings;
    BrowserBookmarkDraft draft;

    bool operator==(const BrowserModal&) const = default;
};

}  // namespace qiv
