#include "DesignKit/Painting/QivCompositing.h"

#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qiv {
namespace {

// Plays a compositing manager on a connection of its own: owns the screen's
// "_NET_WM_CM_S<n>" selection while it lives.
class QivCompositingFakeManager {
public:
    QivCompositingFakeManager() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.c_str()), nullptr),
            &std::free);
        xcb_set_selection_owner(connection_, window_, atom->atom, XCB_CURRENT_TIME);
        sync();
    }
    ~QivCompositingFakeManager() {
        xcb_destroy_window(connection_, window_);
        sync();
        xcb_disconnect(connection_);
    }

private:
    // A round trip: the server has done all that was sent before.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

TEST(QivCompositing, FollowsTheOwnerOfTheCompositorSelection) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    // The bare test server runs no compositing manager.
    EXPECT_FALSE(QivCompositing::isActive());
    {
        QivCompositingFakeManager manager;
        EXPECT_TRUE(QivCompositing::isActive());
    }
    // Its window gone, the selection has no owner again.
    EXPECT_FALSE(QivCompositing::isActive());
}

}  // namespace
}  // namespace qiv
