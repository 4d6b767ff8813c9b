#include "ShellFeature/Pages/ShellFramePage.h"

namespace qiv {

// Out of line, so the type's identity lives in one place for dynamic_cast.
ShellFramePage::~ShellFramePage() = default;

}  // namespace qiv
