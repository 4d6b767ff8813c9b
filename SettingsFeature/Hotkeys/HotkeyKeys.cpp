#include "SettingsFeature/Hotkeys/HotkeyKeys.h"

#include <utility>

namespace qiv::HotkeyKeys {

namespace {

std::map<QString, std::uint16_t> buildCodes() {
    static constexpr std::pair<const char16_t*, std::uint16_t> named[] = {
        // Letters.
        {u"a", 0},
        {u"s", 1},
        {u"d", 2},
        {u"f", 3},
        {u"h", 4},
        {u"g", 5},
        {u"z", 6},
        {u"x", 7},
        {u"c", 8},
        {u"v", 9},
        {u"b", 11},
        {u"q", 12},
        {u"w", 13},
        {u"e", 14},
        {u"r", 15},
        {u"y", 16},
        {u"t", 17},
        {u"o", 31},
        {u"u", 32},
        {u"i", 34},
        {u"p", 35},
        {u"l", 37},
        {u"j", 38},
        {u"k", 40},
        {u"n", 45},
        {u"m", 46},
        // Digits.
        {u"1", 18},
        {u"2", 19},
        {u"3", 20},
        {u"4", 21},
        {u"6", 22},
        {u"5", 23},
        {u"9", 25},
        {u"7", 26},
        {u"8", 28},
        {u"0", 29},
        // Punctuation.
        {u"=", 24},
        {u"-", 27},
        {u"]", 30},
        {u"[", 33},
        {u"'", 39},
        {u";", 41},
        {u",", 43},
        {u"/", 44},
        {u".", 47},
        {u"\\", 42},
        {u"`", 50},
        // Named keys.
        {u"return", 36},
        {u"tab", 48},
        {u"space", 49},
        {u"delete", 51},
        {u"escape", 53},
        {u"forwarddelete", 117},
        {u"home", 115},
        {u"end", 119},
        {u"pageup", 116},
        {u"pagedown", 121},
        {u"left", 123},
        {u"right", 124},
        {u"down", 125},
        {u"up", 126},
        // Function keys.
        {u"f1", 122},
        {u"f2", 120},
        {u"f3", 99},
        {u"f4", 118},
        {u"f5", 96},
        {u"f6", 97},
        {u"f7", 98},
        {u"f8", 100},
        {u"f9", 101},
        {u"f10", 109},
        {u"f11", 103},
        {u"f12", 111},
        {u"f13", 105},
        {u"f14", 107},
        {u"f15", 113},
        {u"f16", 106},
        {u"f17", 64},
        {u"f18", 79},
        {u"f19", 80},
        {u"f20", 90},
    };
    std::map<QString, std::uint16_t> table;
    for (const auto& [name, code] : named) table.emplace(QString::fromUtf16(name), code);
    return table;
}

}  // namespace

const std::map<QString, std::uint16_t>& codes() {
    static const auto table = buildCodes();
    return table;
}

const std::map<std::uint16_t, QString>& names() {
    static const auto table = [] {
        std::map<std::uint16_t, QString> inverse;
        for (const auto& [name, code] : codes()) inverse.emplace(code, name);
        return inverse;
    }();
    return table;
}

const std::set<std::uint16_t>& modifierCodes() {
    static const std::set<std::uint16_t> table{54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    return table;
}

const std::map<QString, QString>& shiftedCharacters() {
    static const std::map<QString, QString> table{
        {QStringLiteral("!"), QStringLiteral("1")},  {QStringLiteral("@"), QStringLiteral("2")},
        {QStringLiteral("#"), QStringLiteral("3")},  {QStringLiteral("$"), QStringLiteral("4")},
        {QStringLiteral("%"), QStringLiteral("5")},  {QStringLiteral("^"), QStringLiteral("6")},
        {QStringLiteral("&"), QStringLiteral("7")},  {QStringLiteral("*"), QStringLiteral("8")},
        {QStringLiteral("("), QStringLiteral("9")},  {QStringLiteral(")"), QStringLiteral("0")},
        {QStringLiteral("_"), QStringLiteral("-")},  {QStringLiteral("+"), QStringLiteral("=")},
        {QStringLiteral("{"), QStringLiteral("[")},  {QStringLiteral("}"), QStringLiteral("]")},
        {QStringLiteral(":"), QStringLiteral(";")},  {QStringLiteral("<"), QStringLiteral(",")},
        {QStringLiteral(">"), QStringLiteral(".")},  {QStringLiteral("?"), QStringLiteral("/")},
        {QStringLiteral("|"), QStringLiteral("\\")}, {QStringLiteral("\""), QStringLiteral("'")},
        {QStringLiteral("~"), QStringLiteral("`")},
    };
    return table;
}

std::optional<std::uint16_t> keyCode(const QString& name) {
    QString key = name.toLower();
    if (key == u"+") key = QStringLiteral("=");
    const auto found = codes().find(key);
    if (found == codes().end()) return std::nullopt;
    return found->second;
}

std::optional<QString> name(std::uint16_t code) {
    const auto found = names().find(code);
    if (found == names().end()) return std::nullopt;
    return found->second;
}

Qt::Key qtKey(const QString& name) {
    static const std::map<QString, Qt::Key> named{
        {QStringLiteral("space"), Qt::Key_Space},   {QStringLiteral("return"), Qt::Key_Return},
        {QStringLiteral("tab"), Qt::Key_Tab},       {QStringLiteral("delete"), Qt::Key_Backspace},
        {QStringLiteral("escape"), Qt::Key_Escape}, {QStringLiteral("forwarddelete"), Qt::Key_Delete},
        {QStringLiteral("home"), Qt::Key_Home},     {QStringLiteral("end"), Qt::Key_End},
        {QStringLiteral("pageup"), Qt::Key_PageUp}, {QStringLiteral("pagedown"), Qt::Key_PageDown},
        {QStringLiteral("left"), Qt::Key_Left},     {QStringLiteral("right"), Qt::Key_Right},
        {QStringLiteral("up"), Qt::Key_Up},         {QStringLiteral("down"), Qt::Key_Down},
    };
    if (const auto found = named.find(name); found != named.end()) return found->second;
    if (name.size() > 1 && name.startsWith(u'f')) {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 20) return static_cast<Qt::Key>(Qt::Key_F1 + number - 1);
    }
    const QList<uint> scalars = name.toUpper().toUcs4();
    if (scalars.size() != 1) return Qt::Key_unknown;
    // Qt names a character's key by the upper-case form of its code point.
    return static_cast<Qt::Key>(scalars.front());
}

QString label(const QString& name) {
    const Qt::Key key = qtKey(name);
    return key == Qt::Key_unknown ? name.toUpper() : linuxKeyName(key);
}

std::vector<PhysicalCombo> physicalCombos(const ShellShortcut& shortcut) {
    const QString key = shortcut.key().toLower();
    const auto shifted = shiftedCharacters().find(key);
    if (shifted == shiftedCharacters().end()) return {{key, shortcut.modifiers()}};
    std::set<ShellModifier> withShift = shortcut.modifiers();
    withShift.insert(ShellModifier::Shift);
    if (key == u"+") return {{shifted->second, shortcut.modifiers()}, {shifted->second, withShift}};
    return {{shifted->second, withShift}};
}

namespace {

// X keysyms of the named keys; printable keys are their own code point.
const std::map<QString, std::uint32_t>& namedKeysyms() {
    static const std::map<QString, std::uint32_t> table = [] {
        std::map<QString, std::uint32_t> named{
            {QStringLiteral("return"), 0xff0d}, {QStringLiteral("tab"), 0xff09},
            {QStringLiteral("space"), 0x0020},  {QStringLiteral("delete"), 0xff08},         // BackSpace
            {QStringLiteral("escape"), 0xff1b}, {QStringLiteral("forwarddelete"), 0xffff},  // Delete
            {QStringLiteral("home"), 0xff50},   {QStringLiteral("end"), 0xff57},
            {QStringLiteral("pageup"), 0xff55}, {QStringLiteral("pagedown"), 0xff56},
            {QStringLiteral("left"), 0xff51},   {QStringLiteral("up"), 0xff52},
            {QStringLiteral("right"), 0xff53},  {QStringLiteral("down"), 0xff54},
        };
        for (std::uint32_t n = 1; n <= 20; ++n) named.emplace(QStringLiteral("f%1").arg(n), 0xffbd + n);
        return named;
    }();
    return table;
}

// Modifier and lock keys → the code of the modifier key they stand for:
// Ctrl is command, Alt option, Super control; AltGr counts as the right
// option key, Num Lock and Scroll Lock as the function key.
std::optional<std::uint16_t> modifierKeyCode(std::uint32_t keysym) {
    switch (keysym) {
        case 0xffe3: return 55;  // Control_L
        case 0xffe4: return 54;  // Control_R
        case 0xffe1: return 56;  // Shift_L
        case 0xffe2: return 60;  // Shift_R
        case 0xffe5:             // Caps_Lock
        case 0xffe6: return 57;  // Shift_Lock
        case 0xffe9: return 58;  // Alt_L
        case 0xffea:             // Alt_R
        case 0xfe03:             // ISO_Level3_Shift (AltGr)
        case 0xff7e: return 61;  // Mode_switch
        case 0xffeb:             // Super_L
        case 0xffe7:             // Meta_L
        case 0xffed: return 59;  // Hyper_L
        case 0xffec:             // Super_R
        case 0xffe8:             // Meta_R
        case 0xffee: return 62;  // Hyper_R
        case 0xff7f:             // Num_Lock
        case 0xff14: return 63;  // Scroll_Lock
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint32_t> keysym(const QString& name) {
    if (!codes().contains(name)) return std::nullopt;
    const auto named = namedKeysyms().find(name);
    if (named != namedKeysyms().end()) return named->second;
    // One printable ASCII character.
    return name.at(0).unicode();
}

std::uint16_t code(std::uint32_t keysym) {
    if (const auto modifier = modifierKeyCode(keysym)) return *modifier;
    static const std::map<std::uint32_t, std::uint16_t> byKeysym = [] {
        std::map<std::uint32_t, std::uint16_t> table;
        for (const auto& [name, keyCode] : codes()) table.emplace(*HotkeyKeys::keysym(name), keyCode);
        return table;
    }();
    const auto found = byKeysym.find(keysym);
    return found == byKeysym.end() ? unknownCode : found->second;
}

}  // namespace qiv::HotkeyKeys
