#pragma once

#include "BrowserFeature/PagePort/BrowserFindCommand.h"
#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Suggestions/BrowserAnchorKey.h"
#include "CoreKit/Async/Clock.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace qiv {

class BrowserAddressFieldSession;
class BrowserContentArea;
class BrowserFindBar;
class BrowserMenuPanel;
class BrowserModalHost;
class BrowserSession;
class BrowserTabStrip;
class BrowserToolbar;
class ExternalAppPrompt;
class FormPromptHost;
class NewTabContent;
class NoticeToast;
class SuggestionPanel;

// The root of one browser window over its session: inside the card, the tab
// strip, toolbar, find bar (while the session shows it) and content area, or
// the new-tab landing page alone while the session shows the home page.
// Floats the address bar's suggestion panel under the omnibox and the browser
// menu under the toolbar's menu button, and hosts the sheets, the notice
// toast and the two prompts over the card. Owns the window's two address-bar
// models unless given them, and its suggestion dismissal.
//
// While shown it filters the application's events, acting only on those of
// its own window: Ctrl+Shift+] and Ctrl+Tab select the next tab, Ctrl+Shift+[
// and Ctrl+Shift+Tab the previous one, Ctrl+F opens the find bar, Ctrl+G and
// Shift+Ctrl+G find the next and previous match (opening the bar while it is
// closed), wherever the keyboard is in the window; Escape closes the open menu
// (and is passed on while none is open); presses of any mouse button and the
// window losing activation go to the dismissal. While a sheet, confirmation or
// alert shows, the keys are its own. Only the topmost of those is enabled. The menu also closes on a press
// beside it, when it asks to, and when the home page appears.
//
// The field the session asks for takes the keyboard before a key typed after
// the command that asked is delivered, as that key arrives; when
// the landing page and the parts trade places, the view keeps the keyboard
// the part going away had.
//
// A page the session made ahead for the active blank tab has its view here at
// the content area's place, under every other part (which are opaque there),
// until the tab gets its address and the content area takes it. In a window
// that composes the engine's drawing already it is shown there: a web view
// only readies its drawing once shown, and so it is ready before the address
// is given, and nothing of it shows. Elsewhere it waits hidden.
//
// Everything given must outlive the view.
class BrowserPageView : public QWidget {
    Q_OBJECT

public:
    enum class Chrome {
        // A rounded card inside the main window's shell.
        Card,
        // The whole of a window of its own, whose tab strip moves the window.
        Window,
    };

    struct Dependencies {
        BrowserSession& session;
        const Clock& clock;
        Sleeper& sleeper;
        // Made by the view when absent.
        AddressBarModel* addressBar = nullptr;
        AddressBarModel* homeSearch = nullptr;
    };

    BrowserPageView(Dependencies dependencies, Chrome chrome, QWidget* parent = nullptr);
    ~BrowserPageView() override;

    Chrome chrome() const { return chrome_; }
    const BrowserPalette& palette() const { return palette_; }
    AddressBarModel& addressBar() const { return *addressBar_; }
    AddressBarModel& homeSearch() const { return *homeSearch_; }
    BrowserSuggestionDismissal& dismissal() { return dismissal_; }

    // The card's inside, which the parts below fill.
    QWidget* body() const { return body_; }
    BrowserTabStrip* tabStrip() const { return strip_; }
    BrowserToolbar* toolbar() const { return toolbar_; }
    BrowserFindBar* findBar() const { return findBar_; }
    BrowserContentArea* contentArea() const { return content_; }
    // The landing page shown in place of the others while the home page shows.
    NewTabContent* landingPage() const { return landing_; }
    SuggestionPanel* suggestionPanel() const { return suggestions_; }
    BrowserMenuPanel* menuPanel() const { return menu_; }
    BrowserModalHost* modalHost() const { return modalHost_; }
    NoticeToast* noticeToast() const { return toast_; }
    FormPromptHost* formPrompt() const { return formPrompt_; }
    ExternalAppPrompt* externalAppPrompt() const { return externalPrompt_; }

    bool isMenuOpen() const { return isMenuOpen_; }
    // Closing also closes the open submenu.
    void setMenuOpen(bool open);
    // Whether the application's events are filtered now.
    bool isMonitoring() const { return monitoring_; }
    // The view of the page made ahead, kept under the parts; none while
    // there is no such page.
    QWidget* coveredPageView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void placeBody();
    void placeOverlays();
    void coverPreparedPage();
    void keepKeyboardFrom(QWidget& going);
    bool takeAskedFocus();
    void keepActivation();
    QRect contentPlace() const;
    bool handleKey(QKeyEvent& event);
    void stackLayers();
    bool layerHoldsKeys() const;
    static std::optional<BrowserFindCommand> findKey(int key, Qt::KeyboardModifiers modifiers);
    void windowDeactivated();
    void startMonitoring();
    void stopMonitoring();

    BrowserSession& session_;
    const Chrome chrome_;
    const BrowserPalette& palette_;
    std::unique_ptr<AddressBarModel> ownAddressBar_;
    std::unique_ptr<AddressBarModel> ownHomeSearch_;
    AddressBarModel* addressBar_;
    AddressBarModel* homeSearch_;
    BrowserSuggestionDismissal dismissal_;
    OmniboxAnchorKey omniboxAnchor_;
    MenuButtonAnchorKey menuAnchor_;
    std::unique_ptr<BrowserAddressFieldSession> fieldSession_;

    QWidget* body_;
    QWidget* face_;
    BrowserTabStrip* strip_;
    BrowserToolbar* toolbar_;
    BrowserFindBar* findBar_;
    BrowserContentArea* content_;
    NewTabContent* landing_;
    SuggestionPanel* suggestions_;
    QWidget* menuScrim_;
    BrowserMenuPanel* menu_;
    BrowserModalHost* modalHost_;
    NoticeToast* toast_;
    ExternalAppPrompt* externalPrompt_;
    FormPromptHost* formPrompt_;
    QPointer<QWidget> coveredView_;

    bool isMenuOpen_ = false;
    bool monitoring_ = false;
    bool showsHomePage_ = false;
    bool showsSuggestions_ = true;
    int focusSerial_ = 0;
};

}  // namespace qiv
