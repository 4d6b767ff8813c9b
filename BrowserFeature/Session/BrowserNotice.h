#pragma once

#include "BrowserFeature/Session/BrowserNoticeAction.h"

#include <QtCore/QString>

#include <optional>

namespace qiv {

// A toast over the browser. `id` is the session's notice serial when it was
// posted, so a repeated text is still a new notice.
struct BrowserNotice {
    int id = 0;
    QString text;
    std::optional<BrowserNoticeAction> action;

    bool operator==(const BrowserNotice&) const = default;
};

}  // namespace qiv
