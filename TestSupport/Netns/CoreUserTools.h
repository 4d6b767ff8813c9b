#pragma once

#include <filesystem>
#include <string>

namespace qiv::test {

// A test program built beside this test binary, copied where the core user
// may run it. The build tree may sit in a folder only its owner may enter (a
// home folder, a mktemp folder), so the cores a test starts as the core user
// run from a copy in a 0755 folder under the system's temporary folder, made
// once per process and removed when the process ends.
std::filesystem::path coreUserToolPath(const std::string& name);

}  // namespace qiv::test
