#pragma once

#include "AccountFeature/Session/AccountSession.h"

#include <QtCore/QString>

namespace qiv {

// What the session gate shows for the session's state: which case, its texts
// and which of its buttons. An upgrade demand wins over every phase; a
// signed-in session has nothing to show. Pure.
struct SessionGateContent {
    enum class Kind { Hidden, Waiting, StartupFailed, Banned, UpgradeRequired, Recovery };

    Kind kind = Kind::Hidden;
    QString title;
    QString message;
    QString hint;
    bool showsRetry = false;
    // False while the session is already at work (a retry under way).
    bool retryEnabled = false;
    bool showsLogin = false;
    bool showsContinueBrowsing = false;

    bool operator==(const SessionGateContent&) const = default;

    static SessionGateContent of(const AccountSession::State& state);
};

}  // namespace qiv
