#pragma once

#include <string>
#include <string_view>
#include <vector>

// Plain facts about this machine that requests and device records carry.
// Computed on each call.
namespace qiv::DeviceInfo {

// "SIMULATOR_MODEL_IDENTIFIER" from the environment when set and not empty,
// else the kernel's machine name (uname), "unknown" when that is empty; at
// most 64 characters.
std::string modelIdentifier();

// The running kernel's version as "major.minor[.patch]"; at most 32
// characters.
std::string osVersion();

// The tag of the user's first preferred language, shortened to language and
// region ("zh-Hans-CN" -> "zh-CN"); "zh-CN" when there is none or the first is
// empty or the C locale ("C", "POSIX"), whatever follows it.
std::string preferredLanguageTag();

// The pure parts of the above.
std::string modelIdentifier(std::string_view simulatorModel, std::string_view machine);
// "major.minor", plus ".patch" when patch is 1 or more; cut to 32 characters.
std::string formatOSVersion(int major, int minor, int patch);
// The leading numbers of a kernel release ("6.1.0-18-amd64" -> 6.1.0),
// formatted as above; missing numbers count as 0.
std::string osVersionFromKernelRelease(std::string_view release);
// The first of `preferred` (the system's list as given), as preferredLanguageTag()
// describes.
std::string languageTag(const std::vector<std::string>& preferred);

}  // namespace qiv::DeviceInfo
