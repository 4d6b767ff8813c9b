// Arbitrary bytes as the stored hotkey values: the overrides document of the
// settings store, which another version of the program, a hand edit or a
// damaged file may have written. The store must give the overrides or none,
// never fail; what it gives must write back and read again to the same value,
// and every combination must go through what the shortcut page and the
// desktop's registration do with it (labels, key caps, the shell's form, the
// rules) without failing. Anything else is a bug.

#include "CoreKit/InMemoryKeyValueStore.h"
#include "SettingsFeature/Hotkeys/HotkeyCombo.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/HotkeyRules.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace {

using qiv::HotkeyCombo;
using qiv::HotkeyOverrides;

void checkCombo(const HotkeyCombo& stored, qiv::HotkeyBindings& others) {
    // As the shortcut page shows it: the code decides the key.
    const HotkeyCombo shown{stored.keyCode, qiv::HotkeyKeys::name(stored.keyCode).value_or(stored.key),
                            stored.modifiers};
    for (const HotkeyCombo& combo : {stored, shown}) {
        (void)combo.keyCaps();
        (void)combo.display();
        (void)combo.shellShortcut();
    }
    // As the page's review judges it against the ones before it.
    const auto verdict = qiv::HotkeyRules::evaluate({stored.keyCode, stored.modifiers}, others);
    if (const auto* accepted = std::get_if<qiv::HotkeyRules::Accepted>(&verdict)) {
        if (accepted->combo.keyCode != stored.keyCode || accepted->combo.modifiers != stored.modifiers)
            __builtin_trap();
        others.emplace(static_cast<qiv::GlobalHotkeyAction>(others.size() % qiv::allGlobalHotkeyActions.size()),
                       accepted->combo);
    } else if (std::get<qiv::HotkeyRules::Rejected>(verdict).message.isEmpty()) {
        __builtin_trap();
    }
    (void)qiv::HotkeyRules::warning(others);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qiv::InMemoryKeyValueStore values;
    qiv::KeyValueSettingsStore store(values);
    (void)values.setBytes(qiv::KeyValueSettingsStore::hotkeyOverridesKey, qiv::Bytes(data, data + size));
    // Never throws: a value it cannot read gives no overrides.
    const HotkeyOverrides overrides = store.hotkeyOverrides();

    // What it read writes back and reads again to the same overrides.
    store.setHotkeyOverrides(overrides);
    if (store.hotkeyOverrides() != overrides) __builtin_trap();
    if (qiv::HotkeyCoding::decodeDocument(qiv::HotkeyCoding::encodeDocument(overrides)) != overrides) __builtin_trap();

    qiv::HotkeyBindings others;
    for (const auto& [action, override] : overrides) {
        if (const auto* combo = std::get_if<HotkeyCombo>(&override)) checkCombo(*combo, others);
    }
    return 0;
}
