#pragma once

#include "ShellFeature/Pages/DesignFrame.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace qiv {

// The stand-in for a page of the settings area that no feature builds yet:
// the page's code, subject and delivery line centred on a card of the page
// radius, as the shell's own placeholder shows them. Its parent must leave
// room for the card shadow. A development screen; the finished application
// shows none.
class SettingsStandInCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsStandInCard(DesignFrame frame, QWidget* parent = nullptr);

    DesignFrame frame() const { return frame_; }
    // The three lines, top to bottom.
    QStringList lines() const;

private:
    DesignFrame frame_;
    QList<QLabel*> lines_;
};

}  // namespace qiv
