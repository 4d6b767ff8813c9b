#pragma once

#include "ShellFeature/Views/Content/ShellPageBuilder.h"

#include <vector>

namespace qiv {

// Joins the bridges' page builders into the one the shell uses.
namespace ShellPages {

// Asks the present builders in the given order; the first view wins. None
// when no builder is present or none answers.
ShellPageBuilder combine(std::vector<ShellPageBuilder> builders);

}  // namespace ShellPages
}  // namespace qiv
