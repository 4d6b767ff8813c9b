#pragma once

#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

#include <QtCore/QString>

namespace qiv {

// The browser's engine-bound pieces when the web engine could not be loaded:
// every page, normal or incognito, fails each load with `message` (why the
// browser cannot show pages), which the tab shows as its error page; its own
// view says the same. No download driver and no website-data cleaner: there
// is no engine for them to drive. Everything else of the application goes on
// as usual, and quits as usual. `canRetry` false: the error page offers no
// retry (the message says what to change instead).
class UnavailableBrowserEngine {
public:
    static BrowserEngineMaker maker(QString message, bool canRetry = true);
};

}  // namespace qiv
