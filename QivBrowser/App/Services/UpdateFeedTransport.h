#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include <stdexcept>

namespace qiv {

// The feed could not be read; the text is for the log.
class UpdateFeedUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the update feed: one GET of `url` as it is, without cookies, cache or
// redirects (a redirect is a failure), and at most `maxBytes` of body (more
// is a failure). Throws UpdateFeedUnavailable, or CancelledError.
class UpdateFeedTransport {
public:
    virtual ~UpdateFeedTransport() = default;
    virtual QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, CancelToken token = {}) = 0;
};

}  // namespace qiv
