#include "BrowserFeature/Search/BrowserSuggestion.h"

namespace qiv {

std::string BrowserSuggestion::id() const {
    return std::string(toWire(kind)) + ":" + text + ":" + detail.value_or("");
}

std::string BrowserSuggestion::completionText() const {
    if (action.kind() == BrowserSuggestionAction::Kind::Open) {
        return action.url().toString(QUrl::FullyEncoded).toStdString();
    }
    return action.query();
}

}  // namespace qiv
