#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "CoreKit/WireWord.h"

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

#include <array>
#include <map>
#include <optional>
#include <string_view>

namespace qiv {

// Where a window's two suggestion fields and their panels are drawn, and which
// address-bar model belongs to each: a click outside a field and its open
// panel ends that field's editing, and the window losing focus closes open
// panels. Rectangles and points are in the window's content area, origin top
// left, y down. Holds the models weakly and keeps nothing alive; a model that
// is gone is skipped. Main thread only; one per browser window.
class BrowserSuggestionDismissal {
public:
    enum class Field {
        AddressBar,
        HomeSearch,
    };
    static constexpr std::array<Field, 2> allFields{Field::AddressBar, Field::HomeSearch};

    BrowserSuggestionDismissal() = default;
    BrowserSuggestionDismissal(const BrowserSuggestionDismissal&) = delete;
    BrowserSuggestionDismissal& operator=(const BrowserSuggestionDismissal&) = delete;

    // Replaces the field's earlier model.
    void registerModel(AddressBarModel* model, Field field);
    // None removes the field's rectangle.
    void setFieldFrame(std::optional<QRectF> frame, Field field);
    void setPanelFrame(std::optional<QRectF> frame, Field field);

    // A press of any mouse button in the window. Ends the editing of each field
    // clicked outside of (and outside its panel while the panel is open); true
    // when one was ended, so the window takes focus from the text field. The
    // press itself still goes to its target.
    bool mouseDown(QPointF point);
    // The window stopped being the active window (not for a dialog of its own):
    // open panels with rows close, editing and the rows stay for the next edit.
    void windowDidResignKey();

private:
    std::map<Field, QPointer<AddressBarModel>> models_;
    std::map<Field, QRectF> fieldFrames_;
    std::map<Field, QRectF> panelFrames_;
};

std::string_view toWire(BrowserSuggestionDismissal::Field field);
template <>
std::optional<BrowserSuggestionDismissal::Field> fromWire<BrowserSuggestionDismissal::Field>(std::string_view word);

}  // namespace qiv
