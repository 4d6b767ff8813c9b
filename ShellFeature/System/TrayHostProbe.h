#pragma once

class QDBusConnection;

namespace qiv::TrayHostProbe {

// Whether a StatusNotifier watcher on the bus has a host registered.
bool statusNotifierHostRegistered(const QDBusConnection& bus);
// Whether an XEmbed system tray owns its selection on the X display (false off X11).
bool xembedTrayOwned();
// Either, on the session bus.
bool any();

}  // namespace qiv::TrayHostProbe
