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

QString linuxName(ShellModifier modifier) {
    switch (modifier) {
        case ShellModifier::Control: return QStringLiteral("Super");
        case ShellModifier::Option: return QStringLiteral("Alt");
        case ShellModifier::Shift: return QStringLiteral("Shift");
        case ShellModifier::Command: return QStringLiteral("Ctrl");
    }
    return {};
}

QStringList linuxNames(const std::set<ShellModifier>& modifiers) {
    static constexpr ShellModifier linuxOrder[] = {ShellModifier::Control, ShellModifier::Command,
                                                   ShellModifier::Option, ShellModifier::Shift};
    QStringList names;
    for (const ShellModifier modifier : linuxOrder) {
        if (modifiers.contains(modifier)) names.append(linuxName(modifier));
    }
    return names;
}

}  // namespace qiv
