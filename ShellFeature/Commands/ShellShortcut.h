#pragma once

#include "ShellFeature/Commands/ShellModifier.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QKeySequence>

#include <cstddef>
#include <set>
#include <stdexcept>

namespace qiv {

// A key that is neither one character, the word "delete" nor a function key.
class InvalidShellShortcutError : public std::invalid_argument {
public:
    InvalidShellShortcutError() : std::invalid_argument("快捷键的按键无效") {}
};

// A key combination: one character (letters in lower case), "delete" for
// the Backspace key or a function key "f1" to "f12", with a set of modifiers. Two shortcuts are equal when
// their keys and modifier sets are.
class ShellShortcut {
public:
    static inline const QString deleteKey = QStringLiteral("delete");

    // Throws InvalidShellShortcutError for an empty key or one of several characters that names no key.
    ShellShortcut(QString key, std::set<ShellModifier> modifiers);

    const QString& key() const { return key_; }
    const std::set<ShellModifier>& modifiers() const { return modifiers_; }

    // The Linux combination: command as Ctrl, option as Alt, control as Meta
    // (Qt's name for Super), delete as Backspace, "f11" as F11.
    QKeySequence keySequence() const;
    // What a view shows the user: linuxKeyCaps() joined by "+" ("Ctrl+Shift+T").
    QString label() const;

    bool operator==(const ShellShortcut&) const = default;

private:
    QString key_;
    std::set<ShellModifier> modifiers_;
};

// A combination as Linux texts name it, one entry per key: linuxNames() of
// the modifiers, then the key as Qt names it ("V", "F11", "Backspace", "Space").
QStringList linuxKeyCaps(const std::set<ShellModifier>& modifiers, Qt::Key key);
// The key alone as linuxKeyCaps() names it.
QString linuxKeyName(Qt::Key key);

}  // namespace qiv

template <>
struct std::hash<qiv::ShellShortcut> {
    std::size_t operator()(const qiv::ShellShortcut& shortcut) const noexcept;
};
