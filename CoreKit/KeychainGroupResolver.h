#pragma once

#include "CoreKit/SecureStore.h"

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// What became of the access group a secure store was asked to use.
enum class KeychainGroupDecision {
    DefaultGroup,       // no access group was asked for
    SharedGroup,        // the asked-for group works
    FallbackToDefault,  // the group failed its probe; the default group is used instead
    Unavailable,        // the group failed and falling back is not allowed
};

// Whether a shared access group can really be written to.
namespace KeychainGroupResolver {

inline constexpr const char* probeKey = "keychain.group.probe";

// Writes the two bytes "ok" under probeKey, then removes that key; throws the
// first failure of either step. A successful probe leaves nothing behind.
void probe(SecureStore& store);

// The decision rule on its own: no (or an empty) access group gives
// DefaultGroup without probing; otherwise `probe` is run and its failure,
// whatever it was, gives FallbackToDefault or Unavailable.
KeychainGroupDecision decide(const std::optional<std::string>& accessGroup, bool allowFallback,
                             const std::function<void()>& probe);

}  // namespace KeychainGroupResolver
}  // namespace qiv
