#pragma once

#include <cstdio>

#include <unistd.h>

namespace qiv::bench {

// The process's resident size in MiB, as the kernel counts it; 0 where it cannot be read.
inline double residentMB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

}  // namespace qiv::bench
