#include "CoreKit/KeychainGroupResolver.h"

namespace qiv::KeychainGroupResolver {

void probe(SecureStore& store) {
    store.set(Bytes{'o', 'k'}, probeKey);
    store.remove(probeKey);
}

KeychainGroupDecision decide(const std::optional<std::string>& accessGroup, bool allowFallback,
                             const std::function<void()>& probe) {
    if (!accessGroup || accessGroup->empty()) return KeychainGroupDecision::DefaultGroup;
    try {
        probe();
        return KeychainGroupDecision::SharedGroup;
    } catch (...) {
        // Why the probe failed does not matter for the decision.
        return allowFallback ? KeychainGroupDecision::FallbackToDefault : KeychainGroupDecision::Unavailable;
    }
}

}  // namespace qiv::KeychainGroupResolver
