#pragma once

#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// What the address field shows for the active page: a search address of the
// template as its query (when asked to), any other address as its display
// host while not editing and in full once editing starts. Pure and total.
class BrowserAddressFieldText {
public:
    BrowserAddressFieldText() = delete;

    static std::string displayText(const std::optional<QUrl>& url, const BrowserSearchTemplate& searchTemplate,
                                   bool showsQuery);
    static std::string editingText(const std::optional<QUrl>& url, const BrowserSearchTemplate& searchTemplate,
                                   bool showsQuery);
};

}  // namespace qiv
