#pragma once

#include <QtCore/QObject>

#include <functional>

namespace qiv {

// Runs `run` once, on a turn of its own of the event loop of `context`'s
// thread, after that loop has handled what was already waiting for it (the
// next time it would wait for events): work that may wait, kept out of the
// turn that asked for it and of those queued before. Nothing runs once
// `context` is gone. Throws std::logic_error when the thread has no event
// dispatcher.
void runWhenIdle(QObject& context, std::function<void()> run);

}  // namespace qiv
