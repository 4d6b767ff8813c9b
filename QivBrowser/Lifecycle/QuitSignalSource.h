#pragma once

#include <QtCore/QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

namespace qiv {

// SIGTERM and SIGINT as a Qt signal on the main thread. The handler only
// writes the signal's number to a pipe (nothing else is safe inside a signal
// handler); a QSocketNotifier reads it on the event loop. One source at a time
// per process; destroying it restores the handlers it replaced.
class QuitSignalSource : public QObject {
    Q_OBJECT

public:
    explicit QuitSignalSource(QObject* parent = nullptr);
    ~QuitSignalSource() override;

    // Whether the handlers were installed (false when another source is active
    // or the pipe could not be made).
    bool isListening() const { return listening_; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::pair<int, struct sigaction>> previous_;
    bool listening_ = false;
};

}  // namespace qiv
