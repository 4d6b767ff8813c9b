#pragma once

#include "ShellFeature/Commands/ShellShortcut.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/TrayConnectionSummary.h"
#include "ShellFeature/State/TrayStatus.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Tray/TrayPanelActions.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace qiv {

class TrayPanelRow;

// The tray item's panel, 336 points wide: a header with the logo, the product
// name, the status text and the connection switch; a card with the current
// place and a button to change it; the rows for the main window, a new tab,
// the speed test, support, settings and quitting. It holds no model: it shows
// the values it is given (again each second while shown) and acts only
// through the five actions. Main thread.
class TrayPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = int(ShellMetrics::menuBarPanelWidth);

    // The values shown. Without a summary from the VPN model the placeholder
    // of the given status is shown and the switch is not wired.
    struct Content {
        TrayStatus status = TrayStatus::Disconnected;
        TrayConnectionSummary connection;
        bool isConnectionWired = false;
        std::optional<ShellShortcut> showMainWindowShortcut;

        // With a summary its own status counts, and `status` is ignored.
        static Content make(TrayStatus status, std::optional<TrayConnectionSummary> connection,
                            std::optional<ShellShortcut> showMainWindowShortcut);
        bool operator==(const Content&) const = default;
    };

    // How the place is drawn: the bolt without a flag, a code in a muted
    // circle for a plain-ASCII flag (empty included), else the emoji itself.
    enum class PlaceIcon { Bolt, Code, Emoji };
    static PlaceIcon placeIcon(const std::optional<QString>& flag);

    static inline const QString wiredTooltip = ShellStrings::trayToggleTooltip();
    static inline const QString unwiredTooltip = ShellStrings::trayToggleUnwiredTooltip();

    TrayPanelView(Content content, TrayPanelActions actions, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    // Shows new values in place (hover and the window stay).
    void setContent(Content content);

    QWidget* header() const { return header_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QAbstractButton* connectionSwitch() const { return switch_; }
    QWidget* nodeCard() const { return card_; }
    QAbstractButton* changeButton() const { return change_; }
    const std::vector<TrayPanelRow*>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present(const Content& content);

    Content content_;
    TrayPanelActions actions_;
    QWidget* header_;
    QLabel* statusLabel_;
    QAbstractButton* switch_;
    QWidget* card_;
    QAbstractButton* change_;
    std::vector<TrayPanelRow*> rows_;
};

}  // namespace qiv
