#pragma once

#include "BrowserFeature/PagePort/BrowserPageError.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace qiv {

class BrowserSession;

// What the active tab shows instead of its page when the page failed: an
// icon, a title and a text for the failure, and the way out that fits it
// (retry, reload, back, or reopen a form result without sending it again).
// Owns nothing: every button is one command of the window's session. The
// URL is never shown.
class BrowserErrorPage : public QWidget {
    Q_OBJECT

public:
    // The session operations the buttons call.
    struct Commands {
        std::function<void()> reload;
        std::function<void()> goBack;
        std::function<bool()> canGoBack;
        std::function<void()> reopenWithoutResubmitting;
        std::function<void()> requestResubmitAfterRestore;

        // The session's own commands on its active tab; each checks again
        // that it applies (going back, that the tab can).
        static Commands of(BrowserSession& session);
    };

    struct Button {
        QString title;
        bool primary = false;
        bool operator==(const Button&) const = default;
    };

    BrowserErrorPage(BrowserPageError error, Commands commands, const BrowserPalette& palette,
                     QWidget* parent = nullptr);

    // Texts per failure, from the error alone.
    static QString symbol(const BrowserPageError& error);
    static QString title(const BrowserPageError& error);
    static QString message(const BrowserPageError& error);
    static std::vector<Button> buttons(const BrowserPageError& error);

    // The page's buttons, left to right.
    std::vector<QAbstractButton*> buttonWidgets() const;
    // Reads the back button's state afresh from the commands.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    BrowserPageError error_;
    Commands commands_;
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace qiv
