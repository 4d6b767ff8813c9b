#pragma once

#include "DesignKit/Views/QivToggle.h"

#include <functional>

namespace qiv {

// The settings switch: the kit's toggle showing the owner's value. A click
// on the capsule of an enabled switch calls `onChange` with the opposite of
// the value shown and changes nothing; the switch moves only when the owner
// shows it a new value.
class SettingsToggle : public QivToggle {
    Q_OBJECT

public:
    SettingsToggle(const QString& label, std::function<void(bool)> onChange, QWidget* parent = nullptr);

    void show(bool isOn, bool enabled);

private:
    std::function<void(bool)> onChange_;
};

}  // namespace qiv
