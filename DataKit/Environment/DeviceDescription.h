#pragma once

#include "DataKit/Records/AuthRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace qiv::DeviceDescription {

static constexpr const char* fallbackModel = "Linux";
static constexpr std::size_t maxModelLength = 64;
static constexpr std::size_t maxOSVersionLength = 32;

// This computer's hardware model as the firmware names it (the DMI product
// name the kernel publishes, else the maker's name), at most 64 characters,
// never empty.
std::string model();

// The operating system as the user knows it: the distribution's name with its
// release ("Debian GNU/Linux 12 (bookworm)"), as the device lists show it.
std::string osVersion();

// The device description sent at sign-in: model() and osVersion().
DeviceMetaDTO meta();

// The rule of model() over the raw bytes read from the product name and the
// maker's name (none when a file could not be read): each up to its first NUL,
// invalid UTF-8 repaired, white space at either end dropped, the firmware's
// placeholders ("To Be Filled By O.E.M." …) ignored; the product name when that
// leaves text, else the maker's name, else the fall-back; cut to 64 characters.
std::string modelFromDMI(std::optional<std::string_view> productName, std::optional<std::string_view> vendor);

// The rule of osVersion() over the distribution's release text: trimmed and cut
// to 32 characters; an empty or "unknown" release gives `kernelVersion`.
std::string osVersionFromRelease(std::string_view release, std::string_view kernelVersion);

// The rule of osVersion() over the distribution's pretty name (os-release's
// PRETTY_NAME), its release and the kernel's version: the pretty name trimmed,
// a trailing part in brackets dropped when it makes the name longer than 32
// characters, then cut to 32; an empty or "unknown" pretty name gives
// osVersionFromRelease(release, kernelVersion).
std::string osVersionFromNames(std::string_view prettyName, std::string_view release, std::string_view kernelVersion);

}  // namespace qiv::DeviceDescription
