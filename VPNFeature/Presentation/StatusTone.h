#pragma once

namespace qiv {

// The colour role of the VPN page's status pill. Declaration order is part of the API.
enum class StatusTone { Danger, Brand, Success, Warning };

}  // namespace qiv
