#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSubmission.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldSession.h"

namespace qiv {

// The one road from an address-bar submission to a navigation: the session
// opens it in the current tab, the model stops editing, and the focus request
// goes to no field so the page keeps the keyboard.
struct BrowserSubmitter {
    BrowserSubmitter() = delete;

    static void submit(const BrowserSubmission& submission, AddressFieldSession& session, AddressBarModel& model);
};

}  // namespace qiv
