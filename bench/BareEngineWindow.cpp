// A bare engine browser window for StartupBench to compare with: a web view
// showing about:blank (or the URL it is given) in a window of its own, nothing else. Logs the same
// line at its first painted frame as the application does.

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>

namespace {

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget& window) : window_(&window) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && widget->window() == window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("首帧已绘制，单调时钟 %lld ns\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWebEngineView view;
    FirstPaint log(view);
    view.resize(1280, 800);
    view.setUrl(argc > 1 ? QUrl(QString::fromLocal8Bit(argv[1])) : QUrl(QStringLiteral("about:blank")));
    view.show();
    return app.exec();
}
