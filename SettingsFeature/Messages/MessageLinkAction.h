#pragma once

#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace qiv {

// What opening a notice's link does: open a page of the main window, select
// a sidebar destination, hand text to the browser in a new tab, or open an
// address outside the application. Each case reads only its own field.
class MessageLinkAction {
public:
    enum class Kind { Frame, Sidebar, BrowserInput, External };

    static MessageLinkAction frame(DesignFrame frame) { return MessageLinkAction(Kind::Frame, frame, {}, {}, {}); }
    static MessageLinkAction sidebar(SidebarDestination destination) {
        return MessageLinkAction(Kind::Sidebar, {}, destination, {}, {});
    }
    static MessageLinkAction browserInput(QString text) {
        return MessageLinkAction(Kind::BrowserInput, {}, {}, std::move(text), {});
    }
    static MessageLinkAction external(QUrl url) {
        return MessageLinkAction(Kind::External, {}, {}, {}, std::move(url));
    }

    Kind kind() const noexcept { return kind_; }
    DesignFrame designFrame() const noexcept { return frame_; }
    SidebarDestination destination() const noexcept { return destination_; }
    const QString& text() const noexcept { return text_; }
    const QUrl& url() const noexcept { return url_; }

    bool operator==(const MessageLinkAction& other) const;

private:
    MessageLinkAction(Kind kind, DesignFrame frame, SidebarDestination destination, QString text, QUrl url)
        : kind_(kind), frame_(frame), destination_(destination), text_(std::move(text)), url_(std::move(url)) {}

    Kind kind_;
    DesignFrame frame_{};
    SidebarDestination destination_{};
    QString text_;
    QUrl url_;
};

}  // namespace qiv
