#include "TestSupport/Gui/WindowManagerProcess.h"

#include <QtGui/qguiapplication_platform.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qiv {

namespace {

template <typename T>
using WindowManagerReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* windowManagerConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t windowManagerAtom(xcb_connection_t* connection, const QByteArray& name) {
    const WindowManagerReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr),
        &std::free);
    return atom ? atom->atom : XCB_NONE;
}

// The window manager has named its check window on the root: it reads
// requests from here on (openbox sets it once its screen is set up).
bool windowManagerAnnounced(xcb_connection_t* connection) {
    const xcb_atom_t check = windowManagerAtom(connection, QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK"));
    if (check == XCB_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const WindowManagerReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) == 4;
}

}  // namespace

WindowManagerProcess::~WindowManagerProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool WindowManagerProcess::displayManaged() {
    xcb_connection_t* connection = windowManagerConnection();
    if (!connection) return false;
    const xcb_atom_t selection = windowManagerAtom(connection, QByteArrayLiteral("WM_S0"));
    if (selection == XCB_NONE) return false;
    const WindowManagerReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE && windowManagerAnnounced(connection);
}

WindowManagerProcess::Start WindowManagerProcess::start(std::chrono::milliseconds within) {
    if (!windowManagerConnection()) {
        problem_ = QStringLiteral("needs an X display (scripts/with-xvfb)");
        return Start::Unavailable;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        problem_ = QStringLiteral("openbox is not installed (scripts/install-deps installs it)");
        return Start::Unavailable;
    }
    if (displayManaged()) {
        problem_ = QStringLiteral("another window manager runs on this display");
        return Start::Failed;
    }
    // No session manager, no desktop's own configuration: the window manager alone.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program, {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(int(within.count()))) {
        problem_ = QStringLiteral("openbox did not start: ") + process_.errorString();
        return Start::Failed;
    }
    const QDeadlineTimer deadline(within);
    // A probe window of our own: managed once the window manager has framed it.
    xcb_connection_t* connection = windowManagerConnection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, probe);
    xcb_flush(connection);
    const auto framed = [&] {
        const WindowManagerReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr), &std::free);
        return tree && tree->parent != screen->root;
    };
    const auto dropProbe = [&] {
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
    };
    while (!displayManaged() || !framed()) {
        if (process_.state() == QProcess::NotRunning) {
            dropProbe();
            problem_ = QStringLiteral("openbox ended at once");
            return Start::Failed;
        }
        if (deadline.hasExpired()) {
            dropProbe();
            problem_ = QStringLiteral("openbox did not take the display in time");
            return Start::Failed;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    dropProbe();
    // Qt reads the root's new properties (what the window manager supports) from its event queue.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Start::Managing;
}

}  // namespace qiv
