#include "ShellFeature/Commands/ShellModifier.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<ShellModifier, 4> modifierWords{{{
    {ShellModifier::Control, "control"},
    {ShellModifier::Option, "option"},
    {ShellModifier::Shift, "shift"},
    {ShellModifier::Command, "command"},
}}};
static_assert(modifierWords.isOneToOne());

}  // namespace

std::string_view toWire(ShellModifier modifier) {
    return modifierWords.word(modifier);
}

template <>
std::optional<ShellModifier> fromWire<ShellModifier>(std::string_view word) {
    return modifierWords.value(word);
}

QString symbol(ShellModifier modifier) {
    switch (modifier) {
        case ShellModifier::Control: return QStringLiteral("⌃");
        case ShellModifier::Option: return QStringLiteral("⌥");
        case ShellModifier::Shift: return QStringLiteral("⇧");
        case ShellModifier::Command: return QStringLiteral("⌘");
    }
    return {};
}

}  // namespace qiv
