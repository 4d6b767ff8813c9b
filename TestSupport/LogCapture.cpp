#include "TestSupport/LogCapture.h"

#include <atomic>

namespace qiv::test {
namespace {
std::atomic<LogCapture*> active{nullptr};
}

LogCapture::LogCapture() {
    active.store(this);
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    active.store(nullptr);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* capture = active.load();
    if (!capture) return;
    std::lock_guard guard(capture->lock_);
    capture->lines_.push_back({QString::fromUtf8(context.category ? context.category : ""), type, message});
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

bool LogCapture::contains(const QString& fragment) const {
    return joined().contains(fragment);
}

QString LogCapture::joined() const {
    std::lock_guard guard(lock_);
    QString all;
    for (const auto& line : lines_) all += line.category + QLatin1Char(' ') + line.text + QLatin1Char('\n');
    return all;
}

}  // namespace qiv::test
