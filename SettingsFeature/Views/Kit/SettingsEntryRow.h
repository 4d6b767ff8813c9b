#pragma once

#include <QtWidgets/QAbstractButton>

namespace qiv {

class SettingsRow;

// A settings row that opens something: a 64-point row with the title, the
// subtitle and a chevron at its end, without button chrome, its whole
// rectangle (blank parts too) taking clicks. Its accessible name is the title,
// "，" and the subtitle.
class SettingsEntryRow : public QAbstractButton {
    Q_OBJECT

public:
    SettingsEntryRow(const QString& title, const QString& subtitle, bool divider, QWidget* parent = nullptr);

    SettingsRow* row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    SettingsRow* row_;
};

}  // namespace qiv
