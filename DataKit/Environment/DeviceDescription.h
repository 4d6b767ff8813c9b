#pragma once

#include "DataKit/Records/AuthRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace qiv::DeviceDescription {

static constexpr const char* fallbackModel = "Mac";
static constexpr std::size_t maxModelLength = 64;

// This computer's hardware model as the firmware names it (the DMI product
// name the kernel publishes), at most 64 characters, never empty.
std::string model();

// The device description sent at sign-in: model() and the OS version.
DeviceMetaDTO meta();

// The rule of model() over the raw bytes read (none when nothing could be
// read): up to the first NUL, invalid UTF-8 repaired, trailing white space
// dropped, cut to 64 characters; the fall-back when that leaves nothing.
std::string modelFromRaw(std::optional<std::string_view> raw);

}  // namespace qiv::DeviceDescription
