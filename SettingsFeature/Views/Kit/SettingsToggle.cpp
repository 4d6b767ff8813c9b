#include "SettingsFeature/Views/Kit/SettingsToggle.h"

namespace qiv {

SettingsToggle::SettingsToggle(const QString& label, std::function<void(bool)> onChange, QWidget* parent)
    : QivToggle(label, QivToggleStyle::standard(), parent), onChange_(std::move(onChange)) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the handler may rebuild the screen that holds this switch.
        const auto onChange = onChange_;
        if (onChange) onChange(!isChecked());
    });
}

void SettingsToggle::show(bool isOn, bool enabled) {
    if (isChecked() != isOn) setChecked(isOn);
    setEnabled(enabled);
}

}  // namespace qiv
