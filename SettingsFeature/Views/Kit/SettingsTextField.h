#pragma once

#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// The kit's input box around a PlaceholderTextField in body text: 14 points
// of padding at the sides, exactly 40 high and as wide as offered, on the page
// colour in a rounded rectangle of radius 12 with a 1-point default border
// inside its edge, the same while editing. Return while editing runs
// `onSubmit` (nothing without one).
class SettingsTextField : public QWidget {
    Q_OBJECT

public:
    SettingsTextField(const QString& placeholder, std::function<void(const QString&)> onEdited,
                      std::function<void()> onSubmit = {}, QWidget* parent = nullptr);

    PlaceholderTextField* input() const { return input_; }

    static constexpr int boxHeight = 40;
    static constexpr int sidePadding = 14;
    static constexpr double radius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlaceholderTextField* input_;
};

}  // namespace qiv
