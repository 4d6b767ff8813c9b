#pragma once

namespace qiv::test {

// The bound of a wait for something that must come: a page of the web engine,
// a real process, the window system, a bus. It only ends a test that would
// fail anyway, so it is generous: a busy machine makes the wait longer, never
// the test red. A wait for something that must not come keeps its own short time.
inline constexpr int patienceMs = 120000;

}  // namespace qiv::test
