#include "ShellFeature/Commands/ShellShortcut.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>

namespace qiv {

namespace {

// "f1" to "f12": the number of a function key, else 0.
int shellShortcutFunctionKey(const QString& text) {
    if (text.size() < 2 || text.size() > 3 || text[0] != u'f') return 0;
    bool ok = false;
    const int number = text.mid(1).toInt(&ok);
    if (!ok || text[1] == u'0' || number < 1 || number > 12) return 0;
    return number;
}

bool isOneScalar(const QString& text) {
    if (text.size() == 1) return !text[0].isSurrogate();
    return text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
}

Qt::KeyboardModifier linuxModifier(ShellModifier modifier) {
    switch (modifier) {
        case ShellModifier::Control: return Qt::MetaModifier;
        case ShellModifier::Option: return Qt::AltModifier;
        case ShellModifier::Shift: return Qt::ShiftModifier;
        case ShellModifier::Command: return Qt::ControlModifier;
    }
    return Qt::NoModifier;
}

}  // namespace

ShellShortcut::ShellShortcut(QString key, std::set<ShellModifier> modifiers)
    : key_(std::move(key)), modifiers_(std::move(modifiers)) {
    if (key_ != deleteKey && !shellShortcutFunctionKey(key_) && !isOneScalar(key_)) throw InvalidShellShortcutError();
}

QKeySequence ShellShortcut::keySequence() const {
    Qt::KeyboardModifiers flags;
    for (const ShellModifier modifier : modifiers_) flags |= linuxModifier(modifier);
    // Qt names a character's key by the upper-case form of its code point.
    const char32_t scalar = key_.toUpper().toUcs4().value(0);
    auto key = static_cast<Qt::Key>(scalar);
    if (key_ == deleteKey) key = Qt::Key_Backspace;
    if (const int number = shellShortcutFunctionKey(key_)) key = static_cast<Qt::Key>(Qt::Key_F1 + number - 1);
    return QKeySequence(QKeyCombination(flags, key));
}

QString ShellShortcut::label() const {
    return linuxKeyCaps(modifiers_, keySequence()[0].key()).join(u'+');
}

QStringList linuxKeyCaps(const std::set<ShellModifier>& modifiers, Qt::Key key) {
    QStringList caps = linuxNames(modifiers);
    caps.append(linuxKeyName(key));
    return caps;
}

QString linuxKeyName(Qt::Key key) {
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

}  // namespace qiv

std::size_t std::hash<qiv::ShellShortcut>::operator()(const qiv::ShellShortcut& shortcut) const noexcept {
    std::size_t seed = qHash(shortcut.key());
    for (const qiv::ShellModifier modifier : shortcut.modifiers()) seed = qHashMulti(seed, static_cast<int>(modifier));
    return seed;
}
