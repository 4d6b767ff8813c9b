#pragma once

#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// How the download centre commands the engine's downloads. Every call returns
// at once; what becomes of the download arrives later through the centre's
// progress, finish, failure, pause and stop reports, on the main thread.
class BrowserDownloadDriving {
public:
    virtual ~BrowserDownloadDriving() = default;

    // Records the public-resource kind of the download, or forgets it for none;
    // such downloads run on a page without stored website data.
    virtual void preparePublicResource(const std::string& id, const std::optional<std::string>& kind) = 0;
    // Stops a running download asking for resume data; reports a pause.
    virtual void pause(const std::string& id) = 0;
    // Continues from stored resume data; false when there is none or no page
    // can take it (the data is then gone).
    virtual bool resume(const std::string& id) = 0;
    // Drops resume data and stops a running download; reports a stop. An id
    // not running yet is refused when it starts.
    virtual void cancel(const std::string& id) = 0;
    virtual void discardResumeData(const std::string& id) = 0;
    // A fresh download of `url` written to `destination`; reports a failure
    // when the scope has no page to run it.
    virtual void restart(const std::string& id, const QUrl& url, const QUrl& destination, BrowserScope scope) = 0;
};

}  // namespace qiv
