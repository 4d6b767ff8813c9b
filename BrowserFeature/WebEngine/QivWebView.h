#pragma once

#include "BrowserFeature/PagePort/BrowserFindCommand.h"

#include <QtCore/QPointer>
#include <QtWebEngineWidgets/QWebEngineView>

#include <functional>

namespace qiv {

// The web view of every page. Reports the user's raw input (presses,
// releases, keys that are not auto-repeats) for the page's gesture and
// download gates, and turns the find shortcuts (Ctrl+F, Ctrl+G, Shift+Ctrl+G,
// Escape) into find commands for the browser's own find bar. The engine's
// input arrives at its focus proxy, a child widget made when the first page
// renders, so the view watches that widget rather than itself.
class QivWebView final : public QWebEngineView {
    Q_OBJECT
public:
    enum class UserInput {
        Press,
        Release,
        Key,
    };

    explicit QivWebView(QWidget* parent = nullptr);

    std::function<void(BrowserFindCommand)> onFindCommand;
    std::function<void(UserInput)> onUserInput;

    // The command a key press stands for, or none.
    static std::optional<BrowserFindCommand> findCommand(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchFocusProxy();

    QPointer<QWidget> watched_;
};

}  // namespace qiv
