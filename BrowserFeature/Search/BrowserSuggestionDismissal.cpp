#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

using Field = BrowserSuggestionDismissal::Field;

constexpr WordTable<Field, 2> fieldWords{{{
    {Field::AddressBar, "addressBar"},
    {Field::HomeSearch, "homeSearch"},
}}};
static_assert(fieldWords.isOneToOne());

// Grown by 1 on every side, so a click on a field's border still counts as
// inside. Left and top edges belong to the rectangle, right and bottom do not.
bool containsGrown(const QRectF& rect, QPointF point) {
    const QRectF grown = rect.normalized().adjusted(-1, -1, 1, 1);
    return point.x() >= grown.left() && point.x() < grown.right() && point.y() >= grown.top() &&
           point.y() < grown.bottom();
}

bool isInside(QPointF point, const std::optional<QRectF>& field, const std::optional<QRectF>& panel) {
    return (field && containsGrown(*field, point)) || (panel && containsGrown(*panel, point));
}

template <class Map>
std::optional<QRectF> frameOf(const Map& frames, Field field) {
    const auto found = frames.find(field);
    if (found == frames.end()) return std::nullopt;
    return found->second;
}

template <class Map>
void store(Map& frames, std::optional<QRectF> frame, Field field) {
    if (frame) {
        frames[field] = *frame;
    } else {
        frames.erase(field);
    }
}

}  // namespace

void BrowserSuggestionDismissal::registerModel(AddressBarModel* model, Field field) {
    models_[field] = model;
}

void BrowserSuggestionDismissal::setFieldFrame(std::optional<QRectF> frame, Field field) {
    store(fieldFrames_, frame, field);
}

void BrowserSuggestionDismissal::setPanelFrame(std::optional<QRectF> frame, Field field) {
    store(panelFrames_, frame, field);
}

bool BrowserSuggestionDismissal::mouseDown(QPointF point) {
    bool dismissed = false;
    for (Field field : allFields) {
        const auto found = models_.find(field);
        if (found == models_.end() || !found->second) continue;
        AddressBarModel& model = *found->second;
        if (!model.state().isEditing) continue;
        // A closed panel's last frame is stale: a click there is outside.
        const auto panel = model.state().isSuggestionListOpen ? frameOf(panelFrames_, field) : std::optional<QRectF>();
        if (isInside(point, frameOf(fieldFrames_, field), panel)) continue;
        model.endEditing();
        dismissed = true;
    }
    return dismissed;
}

void BrowserSuggestionDismissal::windowDidResignKey() {
    for (Field field : allFields) {
        const auto found = models_.find(field);
        if (found == models_.end() || !found->second) continue;
        // Closes only an open panel with rows; editing goes on.
        found->second->dismissSuggestions();
    }
}

std::string_view toWire(BrowserSuggestionDismissal::Field field) {
    return fieldWords.word(field);
}

template <>
std::optional<BrowserSuggestionDismissal::Field> fromWire<BrowserSuggestionDismissal::Field>(std::string_view word) {
    return fieldWords.value(word);
}

}  // namespace qiv
