#include "BrowserFeature/Views/Suggestions/BrowserSubmitter.h"

namespace qiv {

void BrowserSubmitter::submit(const BrowserSubmission& submission, AddressFieldSession& session,
                              AddressBarModel& model) {
    if (submission.kind() == BrowserSubmission::Kind::Text) {
        session.submit(submission.text());
    } else if (submission.action().kind() == BrowserSuggestionAction::Kind::Search) {
        session.search(submission.action().query());
    } else {
        session.open(submission.action().url());
    }
    model.endEditing();
    session.releaseFocusToPage();
}

}  // namespace qiv
