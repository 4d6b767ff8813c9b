#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <mutex>
#include <vector>

namespace qiv::test {

// Records every log line (category, level, text) while it lives.
class LogCapture {
public:
    struct Line {
        QString category;
        QtMsgType level;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    bool contains(const QString& fragment) const;
    // The whole capture as one text, for "never logged" checks.
    QString joined() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    mutable std::mutex lock_;
    std::vector<Line> lines_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace qiv::test
