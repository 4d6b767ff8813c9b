#pragma once

#include "VPNFeature/Views/Nodes/StatCell.h"

namespace qiv {

// One statistics tile of the province page's side column: the same tile as
// the current line card's statistics cell.
using ProvinceStat = StatCell;

}  // namespace qiv
