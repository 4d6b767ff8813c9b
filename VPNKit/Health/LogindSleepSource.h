#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <optional>

class QDBusMessage;

namespace qiv {

// Tells the health monitor's owner when the machine is about to sleep and when
// it has woken, from the login manager's PrepareForSleep signal on the system
// bus. Without a bus (a container, a minimal system) there are no events; that
// is logged once, and the monitor simply never pauses for sleep.
class LogindSleepSource final : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE(<QtDBus / QDBusMessage>)
public:
    enum class Event { Sleep, Wake };

    // `busAddress` empty: the system bus.
    explicit LogindSleepSource(std::function<void(Event)> onEvent, QString busAddress = {}, QObject* parent = nullptr);
    ~LogindSleepSource() override;

    // False (logged) when the bus cannot be reached or the signal not watched.
    bool start();

    // PrepareForSleep carries one flag: true before sleeping, false after
    // waking. Anything else is not a sleep event.
    static std::optional<Event> eventFromArguments(const QVariantList& arguments);

private Q_SLOTS:
    void prepareForSleep(const QDBusMessage& message);

private:
    std::function<void(Event)> onEvent_;
    QString busAddress_;
    QString connectionName_;
    bool started_ = false;
};

}  // namespace qiv
