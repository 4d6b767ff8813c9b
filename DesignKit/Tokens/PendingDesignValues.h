#pragma once

#include "DesignKit/Tokens/PendingColor.h"

#include <vector>

// Colours in use that the design source has no token for yet. Not in the
// name index. Made on first read, safe from any thread.
namespace qiv::PendingDesignValues {
const std::vector<PendingColor>& all();
const PendingColor& collapsedSidebarBackground();  // all()[0]
const PendingColor& defaultAvatarBackground();     // all()[1]
}  // namespace qiv::PendingDesignValues
