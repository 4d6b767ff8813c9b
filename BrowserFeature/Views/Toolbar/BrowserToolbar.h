#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"
#include "BrowserFeature/Session/BrowserTabRuntime.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Suggestions/BrowserAnchorKey.h"
#include "CoreKit/Async/Clock.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <optional>

namespace qiv {

class BrowserDownloadCenter;
class BrowserSession;
class Omnibox;
class ToolbarIconButton;

// The row between the tab strip and the page: back, forward, reload or stop,
// the omnibox, the new-incognito-window and downloads buttons (normal window
// only) and the browser menu button, over a divider that carries a loading
// bar while the active tab loads. Draws from the session (and the download
// centre) and turns each click into one call on the session; the menu button
// only asks the host to flip its menu-open flag, which the host hands back.
// The omnibox and the menu button publish their frames for the window root.
// Everything given must outlive it.
class BrowserToolbar : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        BrowserSession& session;
        AddressBarModel& addressBar;
        // Times the address field's delayed end of editing.
        Sleeper& sleeper;
        // The application's download centre; absent when the session has none.
        BrowserDownloadCenter* downloads = nullptr;
        // Told the omnibox's frame; may be absent.
        BrowserSuggestionDismissal* dismissal = nullptr;
        // Where the root places the suggestion panel and the menu; may be absent.
        OmniboxAnchorKey* omniboxAnchor = nullptr;
        MenuButtonAnchorKey* menuAnchor = nullptr;
    };

    BrowserToolbar(Dependencies dependencies, const BrowserPalette& palette, QWidget* parent = nullptr);
    ~BrowserToolbar() override;

    // The address bar's focus serial, handed to the omnibox unchanged.
    void setFocusSerial(int serial);
    // The host's menu-open flag: the menu button is highlighted while it is set.
    void setMenuOpen(bool open);

    // Pure: the loading bar's share of the width; none while not loading.
    static std::optional<double> progressFraction(const BrowserTabRuntime& runtime);
    // Pure: the downloads ring's share of the circle; none without running downloads.
    static std::optional<double> ringFraction(std::int64_t activeCount, std::optional<double> aggregateProgress);

    Omnibox* omnibox() const { return omnibox_; }
    ToolbarIconButton* backButton() const { return back_; }
    ToolbarIconButton* forwardButton() const { return forward_; }
    ToolbarIconButton* stopButton() const { return stop_; }
    ToolbarIconButton* reloadButton() const { return reload_; }
    // Null in the incognito window.
    ToolbarIconButton* incognitoButton() const { return incognito_; }
    ToolbarIconButton* downloadsButton() const { return downloads_; }
    // Over the downloads button while this window's scope has running downloads.
    QWidget* downloadsRing() const { return ring_; }
    ToolbarIconButton* menuButton() const { return menu_; }
    QWidget* progressBar() const { return progress_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The menu button was clicked: the host flips its menu-open flag.
    void menuToggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void placeProgress();

    BrowserSession& session_;
    BrowserDownloadCenter* center_;
    const BrowserPalette& palette_;
    ToolbarIconButton* back_;
    ToolbarIconButton* forward_;
    ToolbarIconButton* stop_;
    ToolbarIconButton* reload_;
    Omnibox* omnibox_;
    ToolbarIconButton* incognito_ = nullptr;
    ToolbarIconButton* downloads_ = nullptr;
    QWidget* ring_ = nullptr;
    ToolbarIconButton* menu_;
    QWidget* progress_;
    std::optional<double> progressFraction_;
};

}  // namespace qiv
