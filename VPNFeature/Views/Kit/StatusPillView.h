#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "VPNFeature/Presentation/StatusTone.h"

#include <QtWidgets/QWidget>

namespace qiv {

// A capsule 29 high on the tone's tint: a 7-point dot and one line of text,
// both in the tone's text colour. One accessibility element: its text.
class StatusPillView : public QWidget {
    Q_OBJECT

public:
    StatusPillView(QString text, StatusTone tone, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    StatusTone tone() const { return tone_; }
    void set(QString text, StatusTone tone);

    // The colours a tone gives the pill and the labels that share it.
    static QivColorToken textColour(StatusTone tone);
    static QivColorToken tint(StatusTone tone);

    static constexpr double pillHeight = 29;
    static constexpr double dotSize = 7;
    static constexpr double spacing = 7;
    static constexpr double horizontalPadding = 12;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    StatusTone tone_;
};

}  // namespace qiv
