#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtGui/QLinearGradient>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

// A rounded box drawn behind its content: a fill (or a gradient in its
// place) and an optional 1-point inner edge.
class SettingsRoundedBox : public QWidget {
public:
    SettingsRoundedBox(double radius, QivColorToken fill, std::optional<QivColorToken> edge = std::nullopt,
                       QWidget* parent = nullptr);

    void setGradient(QLinearGradient gradient);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QivColorToken fill_;
    std::optional<QivColorToken> edge_;
    std::optional<QLinearGradient> gradient_;
};

}  // namespace qiv
