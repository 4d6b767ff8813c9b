#pragma once

#include "CoreKit/Desktop/MemoryPressureSource.h"

#include <memory>

namespace qiv::test {

// A memory pressure source that never reports: a test must not give up its
// pages because the machine running it is short of memory.
struct SilentMemoryPressure final : MemoryPressureSource {
    void start(Handler) override {}

    static std::unique_ptr<MemoryPressureSource> make() { return std::make_unique<SilentMemoryPressure>(); }
};

}  // namespace qiv::test
