#pragma once

#include "CoreKit/Async/Spawn.h"
#include "SettingsFeature/Model/SettingsSection.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QHBoxLayout;

namespace qiv {

class DataSharingConsentCenter;
class SettingsModel;
class SettingsNavView;

// The settings page for "M10" and "M34": the section navigation on the left
// and, on the right, the section's cards in a scroll view without visible
// scroll bars, or for "M34" the hotkey view placed directly. It keeps nothing
// of its own: every switch, select and status shows the models' values, each
// control calls one model operation, and it follows both models' `changed`.
// While it is shown it runs the model's appear() on a task bound to it.
// The models must outlive it.
class SettingsPageView : public QWidget {
    Q_OBJECT

public:
    // The right column for "M34"; empty: the column stays empty.
    using HotkeyColumn = std::function<QWidget*()>;

    SettingsPageView(SettingsModel& model, DataSharingConsentCenter& consents, DesignFrame frame,
                     HotkeyColumn hotkeys = {}, QWidget* parent = nullptr);
    ~SettingsPageView() override;

    DesignFrame frame() const { return frame_; }
    // The section the content column shows.
    SettingsSection section() const { return shown_; }
    SettingsNavView& nav() const { return *nav_; }
    // The content column: the scroll view, or the hotkey column for "M34".
    QWidget* column() const { return column_; }
    // The cards of the section shown (none for "M34").
    QWidget* cards() const { return cards_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void build();
    QWidget* buildUnsavedNotice(QWidget* parent);
    void buildConnection();
    void buildBrowser();
    void buildGeneral();
    void buildAccount();
    // Each control's refresh from the models, run on every change.
    void onChange(std::function<void()> refresh);

    SettingsModel& model_;
    DataSharingConsentCenter& consents_;
    DesignFrame frame_;
    HotkeyColumn hotkeys_;
    SettingsNavView* nav_;
    QHBoxLayout* columns_;
    QWidget* column_ = nullptr;
    QWidget* cards_ = nullptr;
    SettingsSection shown_ = SettingsSection::Connection;
    std::optional<bool> shownClearBrowsingData_;
    bool shownUnsaved_ = false;
    std::vector<std::function<void()>> refreshes_;
    TaskHandle appear_;
};

}  // namespace qiv
