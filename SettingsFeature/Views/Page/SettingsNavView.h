#pragma once

#include "SettingsFeature/Model/SettingsSection.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace qiv {

// One entry of the settings navigation: the section's title, 14 points in,
// in a 40-point row whose whole rectangle takes clicks; the selected entry in
// body medium primary on the page colour (radius 10), the others in body
// secondary on nothing.
class SettingsNavEntry : public QAbstractButton {
    Q_OBJECT

public:
    SettingsNavEntry(SettingsSection section, QWidget* parent = nullptr);

    SettingsSection section() const { return section_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSection section_;
    bool selected_ = false;
};

// The settings navigation: one entry per section, top to bottom 2 points
// apart, inside 10 points of inset, 200 wide and as high as offered, on the
// card colour with radius 20 and the card shadow (its parent leaves room).
class SettingsNavView : public QWidget {
    Q_OBJECT

public:
    SettingsNavView(SettingsSection selected, const std::vector<SettingsSection>& sections,
                    std::function<void(SettingsSection)> select, QWidget* parent = nullptr);

    void setSelected(SettingsSection selected);
    const std::vector<SettingsNavEntry*>& entries() const { return entries_; }
    SettingsNavEntry* entry(SettingsSection section) const;

private:
    std::vector<SettingsNavEntry*> entries_;
    std::function<void(SettingsSection)> select_;
};

}  // namespace qiv
