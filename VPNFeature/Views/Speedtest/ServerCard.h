#pragma once

#include "CoreKit/Async/Spawn.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace qiv {

class FlagBadge;
class QivElidedLabel;
class QivShrinkingLabel;
class SpeedtestModel;
class QivButton;

// The popover of the speed test's server choice, under "更换": the automatic
// choice, then the servers offered, the current choice checked; while none
// are offered, a line saying they are being fetched or that there are none.
// Every choice tells the model and closes the popover, as does a click
// outside it. Follows the model while open, and stays on its anchor's screen
// as it grows. Main thread.
class ServerMenu : public QWidget {
    Q_OBJECT

public:
    explicit ServerMenu(SpeedtestModel& model, QWidget* parent = nullptr);

    // The entries' buttons, the automatic one first.
    const std::vector<QAbstractButton*>& entries() const { return entries_; }
    // The status line, or none.
    QLabel* statusLine() const { return status_; }

    // Where a menu of `size` goes for a button at `anchor` (global): centred
    // under it, moved sideways to stay inside `available` with
    // `screenMargin` to spare (so its border and shadow are never cut by
    // the screen's edge), and above the button when there is no room below.
    // The margin gives way on a screen too small for it. Pure.
    static QPoint placement(QSize size, const QRect& anchor, const QRect& available);
    // Places the menu for the button at `anchor` now and whenever its size changes.
    void setAnchor(const QRect& anchor);

    static constexpr int menuWidth = 260;
    static constexpr int padding = 8;
    static constexpr int spacing = 2;
    static constexpr int entryHeight = 32;
    static constexpr int screenMargin = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();
    QAbstractButton* option(const QString& title, std::optional<std::string> countryCode, bool selected,
                            std::optional<std::string> id);

    SpeedtestModel& model_;
    std::vector<QAbstractButton*> entries_;
    QLabel* status_ = nullptr;
    std::optional<QRect> anchor_;
};

// "测速线路": the server the next or current test uses (or the automatic
// choice), whether it runs through the VPN, the most data a test may use and
// "更换", which opens the server menu and, while no servers are offered,
// asks the model for them. On the card colour with the side radius; its
// shadow comes from whoever lays it out. The model must outlive the card.
// Main thread.
class ServerCard : public QWidget {
    Q_OBJECT

public:
    explicit ServerCard(SpeedtestModel& model, QWidget* parent = nullptr);
    ~ServerCard() override;

    QWidget* badge() const { return badge_; }
    // Shown instead of a flag while no server is named.
    bool showsAutomaticBadge() const;
    QivElidedLabel* titleLabel() const { return title_; }
    QivElidedLabel* subtitleLabel() const { return subtitle_; }
    QivShrinkingLabel* budgetLabel() const { return budget_; }
    QivButton* changeButton() const { return change_; }
    // The open popover, or none.
    ServerMenu* menu() const { return menu_; }

    static constexpr double padding = 18;
    static constexpr double spacing = 12;
    static constexpr double rowHeight = 58;
    static constexpr double rowPadding = 12;
    static constexpr double rowRadius = 14;
    static constexpr double badgeSize = 34;
    static constexpr double budgetMinimumScale = 0.85;
    static constexpr double disabledOpacity = 0.4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void openMenu();

    SpeedtestModel& model_;
    QWidget* row_ = nullptr;
    QWidget* badge_ = nullptr;
    FlagBadge* flag_ = nullptr;
    QLabel* scope_ = nullptr;
    QivElidedLabel* title_ = nullptr;
    QivElidedLabel* subtitle_ = nullptr;
    QivShrinkingLabel* budget_ = nullptr;
    QivButton* change_ = nullptr;
    QPointer<ServerMenu> menu_;
    std::optional<TaskHandle> load_;
};

}  // namespace qiv
