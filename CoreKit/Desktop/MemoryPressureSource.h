#pragma once

#include <functional>

namespace qiv {

// Tells when the system runs short of memory, so that the application can
// give some back. Events arrive on the thread that started the source (the
// main thread), for as long as the source lives; a source that cannot watch
// anything simply stays silent. Started once.
class MemoryPressureSource {
public:
    enum class Level {
        Warning,   // memory is getting tight: reclaim stalls have begun
        Critical,  // the system is thrashing
    };
    using Handler = std::function<void(Level)>;

    virtual ~MemoryPressureSource() = default;

    virtual void start(Handler handler) = 0;
};

}  // namespace qiv
