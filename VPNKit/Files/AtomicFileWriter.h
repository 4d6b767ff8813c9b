#pragma once

#include "CoreKit/Types.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qiv {

// Replaces a file in one step: a fresh hidden temporary file beside it
// (exclusive create, no links followed), its mode set on the descriptor before
// anything is written, flushed, then renamed over the target and the folder
// flushed. A reader sees the old or the new file, never a part; a failure
// leaves the old file and no temporary one. Throws std::system_error.
void writeFileAtomically(const std::filesystem::path& file, const Bytes& data, mode_t mode);
void writeFileAtomically(const std::filesystem::path& file, const std::string& data, mode_t mode);

}  // namespace qiv
