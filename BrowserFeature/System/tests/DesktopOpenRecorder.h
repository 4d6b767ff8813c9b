#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <vector>

namespace qiv::test {

// Takes the place of the desktop's opener for file URLs while it lives: what
// the code under test asks to open is recorded, and nothing is launched.
class DesktopOpenRecorder final : public QObject {
    Q_OBJECT

public:
    DesktopOpenRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "record"); }
    ~DesktopOpenRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    std::vector<QUrl> opened;

public Q_SLOTS:
    void record(const QUrl& url) { opened.push_back(url); }
};

}  // namespace qiv::test
