#include "SettingsFeature/Store/CloseWindowBehavior.h"

#include "CoreKit/WordTable.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

namespace qiv {

namespace {

constexpr WordTable<CloseWindowBehavior, 2> closeWindowWords{{{
    {CloseWindowBehavior::KeepInMenuBar, "menu_bar"},
    {CloseWindowBehavior::Quit, "quit"},
}}};
static_assert(closeWindowWords.isOneToOne());

}  // namespace

std::string_view toWire(CloseWindowBehavior behavior) {
    return closeWindowWords.word(behavior);
}

template <>
std::optional<CloseWindowBehavior> fromWire<CloseWindowBehavior>(std::string_view word) {
    return closeWindowWords.value(word);
}

QString title(CloseWindowBehavior behavior) {
    return behavior == CloseWindowBehavior::Quit ? SettingsStrings::closeQuit() : SettingsStrings::closeKeepInMenuBar();
}

}  // namespace qiv
