#include "ShellFeature/Pages/SidebarPreference.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<SidebarPreference, 3> preferenceWords{{{
    {SidebarPreference::Automatic, "automatic"},
    {SidebarPreference::Expanded, "expanded"},
    {SidebarPreference::Collapsed, "collapsed"},
}}};
static_assert(preferenceWords.isOneToOne());

}  // namespace

std::string_view toWire(SidebarPreference preference) {
    return preferenceWords.word(preference);
}

template <>
std::optional<SidebarPreference> fromWire<SidebarPreference>(std::string_view word) {
    return preferenceWords.value(word);
}

}  // namespace qiv
