#pragma once

#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"

#include <functional>
#include <optional>

class QWidget;

namespace qiv {

// A feature's page for a destination and its current page, or nullptr when
// the feature has none; the content area takes ownership. Main thread.
using ShellPageBuilder = std::function<QWidget*(SidebarDestination, std::optional<DesignFrame>)>;

}  // namespace qiv
