#pragma once

#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>

// moc misreads the raw string below; it has nothing to see here.
#ifndef Q_MOC_RUN

namespace qiv::test {

// A bus daemon of the test's own: nothing on it but what the test puts there,
// and no service files unless the test gives some, so no real notification
// server of the machine can ever be started by a test.
class PrivateBus {
public:
    // `activatable`: names the bus lists as startable; their program only
    // fails, so a test must never call them.
    explicit PrivateBus(const QStringList& activatable = {}) {
        const QString services = folder_.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (const QString& name : activatable) {
            QFile file(services + QLatin1Char('/') + name + QStringLiteral(".service"));
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(name).toUtf8());
        }
        QFile config(folder_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(folder_.path(), services)
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(patienceMs)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(patienceMs)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

    // A new client connection of its own; disconnected by the caller.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    // Its sockets must fit a local socket's address, whatever TMPDIR is.
    QTemporaryDir folder_{QString::fromStdString((TemporaryFolder::temporaryBase() / "qiv-bus-XXXXXX").string())};
    QProcess daemon_;
    QString address_;
};

}  // namespace qiv::test

#endif
