#pragma once

class QWidget;

namespace qiv {

// Whether the looping animations of the VPN screens may run, for a widget
// and everything inside it: the property `vpnMotionEnabled` of the nearest
// ancestor that has it (the widget itself included), true when none has.
// Qt has no reduce-motion setting of the desktop to read, so only this value
// decides. A page that embeds the VPN screens sets it on itself.
struct VPNMotionEnabledKey {
    static constexpr const char* property = "vpnMotionEnabled";
    static constexpr bool defaultValue = true;

    static bool value(const QWidget& widget);
    // Sets the property on `widget` and tells every widget inside it: each
    // receives an event of changeEventType().
    static void set(QWidget& widget, bool enabled);
    static int changeEventType();
};

}  // namespace qiv
