#pragma once

// The page keys moved to the design kit, which the settings pages share.
#include "DesignKit/Views/PageKeys.h"
