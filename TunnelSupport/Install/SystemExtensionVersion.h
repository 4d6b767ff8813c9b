#pragma once

#include <string>

namespace qiv {

// A tunnel program's version as its manifest declares it: the build number
// and the version shown to people. Copies are compared as exact texts.
struct SystemExtensionVersion {
    std::string bundleVersion;
    std::string shortVersion;

    // "1.4.0(112)": the short version, then the build number in parentheses.
    std::string description() const { return shortVersion + "(" + bundleVersion + ")"; }

    bool operator==(const SystemExtensionVersion&) const = default;
};

}  // namespace qiv
