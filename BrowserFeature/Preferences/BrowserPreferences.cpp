#include "BrowserFeature/Preferences/BrowserPreferences.h"

#include <nlohmann/json.hpp>

namespace qiv {

Bytes BrowserPreferences::encoded() const {
    const nlohmann::json object{
        {"engine", std::string(toWire(engine))},
        {"showsSuggestions", showsSuggestions},
        {"searchInNewTab", searchInNewTab},
    };
    const std::string text = object.dump();
    return Bytes(text.begin(), text.end());
}

std::optional<BrowserPreferences> BrowserPreferences::decoded(const Bytes& data) {
    const nlohmann::json object = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto engine = object.find("engine");
    const auto suggestions = object.find("showsSuggestions");
    const auto newTab = object.find("searchInNewTab");
    if (engine == object.end() || suggestions == object.end() || newTab == object.end()) return std::nullopt;
    if (!engine->is_string() || !suggestions->is_boolean() || !newTab->is_boolean()) return std::nullopt;
    const auto choice = fromWire<BrowserSearchEngineChoice>(engine->get_ref<const std::string&>());
    if (!choice) return std::nullopt;
    return BrowserPreferences{*choice, suggestions->get<bool>(), newTab->get<bool>()};
}

}  // namespace qiv
