#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadNotice.h"
#include "BrowserFeature/Session/BrowserNotice.h"
#include "BrowserFeature/Session/BrowserSession.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace qiv {

// The window's notices: posted, dismissed by id, and their actions, the
// download centre's among them. The notice shown lives in the session's
// state (`notice`); this object posts and clears it, and is what the toast
// takes. `changed` follows the session's. Main thread only; owned by its
// session.
class BrowserNotices final : public QObject {
    Q_OBJECT

public:
    BrowserNotices(BrowserSession& session, BrowserSession::StateWriter writer);

    const std::optional<BrowserNotice>& notice() const;
    // Nothing once an incognito session has ended.
    void show(const QString& text, const std::optional<BrowserNoticeAction>& action = std::nullopt);
    void showDownload(const BrowserDownloadNotice& notice);
    // By id, so an older notice's timer spares a newer one.
    void dismiss(int noticeID);
    // Takes the notice away first; the download actions go to the centre and
    // do nothing without one.
    void perform(const BrowserNoticeAction& action);

Q_SIGNALS:
    void changed();

private:
    BrowserSession& session_;
    const BrowserSession::StateWriter writer_;
    int serial_ = 0;
};

}  // namespace qiv
