#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Rules/SuggestionDateFormatter.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace qiv {

namespace {

constexpr double iconFrame = 18;
constexpr double suggestionPanelSymbolSize = 14;
constexpr double tileRadius = 5;
constexpr double suggestionGap = 12;
constexpr double footerPadding = 12;

const QString recentTitle = BrowserStrings::suggestionsRecent();
const QString visitedTitle = BrowserStrings::suggestionsVisited();
const QString clearTitle = BrowserStrings::suggestionsClear();

bool quietRow(BrowserSuggestionKind kind) {
    return kind == BrowserSuggestionKind::History || kind == BrowserSuggestionKind::Bookmark;
}

double suggestionTextWidth(const QivTextStyle& style, const QString& text) {
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

QPainterPath suggestionPanelRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QivTextStyle& style,
              QivColorToken colour, Qt::Alignment alignment, Qt::TextElideMode elide = Qt::ElideRight) {
    if (rect.width() <= 0 || text.isEmpty()) return;
    qivTextStyle(painter, style);
    qivForeground(painter, colour);
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, elide, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter), shown);
}

}  // namespace

SuggestionPanel::SuggestionPanel(AddressBarModel& model, const BrowserPalette& palette, const Clock& clock,
                                 QWidget* parent)
    : QWidget(parent), model_(model), palette_(palette), clock_(clock) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(BrowserStrings::suggestionsName());
    connect(&model_, &AddressBarModel::changed, this, &SuggestionPanel::modelChanged);
    modelChanged();
}

void SuggestionPanel::setEngineName(const QString& name) {
    engineName_ = name;
    update();
}

void SuggestionPanel::setTimeZone(const QTimeZone& zone) {
    zone_ = zone;
    update();
}

QMargins SuggestionPanel::shadowMargins() {
    const QMarginsF margins = QivShadowPainter::margins(QivShadows::float_());
    return {int(std::ceil(margins.left())), int(std::ceil(margins.top())), int(std::ceil(margins.right())),
            int(std::ceil(margins.bottom()))};
}

void SuggestionPanel::placeUnder(const QRectF& anchor) {
    const QMargins margins = shadowMargins();
    const int top = int(std::round(anchor.bottom() + BrowserMetrics::suggestGap));
    const QRect panel(int(std::round(anchor.left())), top, int(std::round(anchor.width())), 0);
    const QRect frame = panel.marginsAdded(margins);
    setGeometry(frame.left(), frame.top(), frame.width(), 1);
    resize(frame.width(), sizeHint().height());
}

QRect SuggestionPanel::panelRect() const {
    return rect().marginsRemoved(shadowMargins());
}

SuggestionPanelLayout SuggestionPanel::layout() const {
    const auto& state = model_.state();
    return SuggestionPanelLayout::make(state.suggestions, model_.showsRecentSearches(), panelRect().width());
}

QSize SuggestionPanel::sizeHint() const {
    const QMargins margins = shadowMargins();
    const int panelWidth = width() > margins.left() + margins.right() ? panelRect().width() : 520;
    const auto& state = model_.state();
    const double height =
        SuggestionPanelLayout::make(state.suggestions, model_.showsRecentSearches(), panelWidth).height;
    return {panelWidth + margins.left() + margins.right(), int(std::ceil(height)) + margins.top() + margins.bottom()};
}

void SuggestionPanel::modelChanged() {
    // The height follows the rows; the width is the anchor's.
    if (width() > 0) resize(width(), sizeHint().height());
    updateGeometry();
    update();
}

SuggestionPanel::RowTexts SuggestionPanel::rowTexts(std::size_t index) const {
    const auto& state = model_.state();
    RowTexts texts;
    if (index >= state.suggestions.size()) return texts;
    const BrowserSuggestion& s = state.suggestions[index];
    const bool selected = state.selectedIndex == index;
    texts.title = QString::fromStdString(s.text);
    if (s.detail) texts.detail = QStringLiteral("— ") + QString::fromStdString(*s.detail);
    switch (s.kind) {
        case BrowserSuggestionKind::Address:
            if (s.action.kind() == BrowserSuggestionAction::Kind::Open) {
                texts.letterTile = true;
                texts.icon = tileLetter(s.action.url());
            }
            if (selected) texts.trailing = BrowserStrings::suggestionsEnterOpens();
            break;
        case BrowserSuggestionKind::Search: texts.icon = QStringLiteral("magnifyingglass"); break;
        case BrowserSuggestionKind::RecentSearch: texts.icon = QStringLiteral("clock"); break;
        case BrowserSuggestionKind::History:
            texts.icon = QStringLiteral("clock");
            if (s.date)
                texts.trailing = QString::fromStdString(SuggestionDateFormatter::text(*s.date, clock_.now(), zone_));
            break;
        case BrowserSuggestionKind::Bookmark: texts.icon = QStringLiteral("star"); break;
    }
    return texts;
}

QString SuggestionPanel::tileLetter(const QUrl& url) {
    const QString host = QString::fromStdString(BrowserAddressDisplay::host(url));
    if (host.isEmpty()) return QStringLiteral("·");
    // One character, also when it lies outside the basic plane.
    const qsizetype length = host.at(0).isHighSurrogate() && host.size() > 1 ? 2 : 1;
    return host.left(length).toUpper();
}

QString SuggestionPanel::footerHint() const {
    return model_.isIncognito() ? BrowserStrings::suggestionsKeysIncognito() : BrowserStrings::suggestionsKeys();
}

QString SuggestionPanel::engineText() const {
    return BrowserStrings::suggestionsEnginePrefix() + engineName_;
}

QPointF SuggestionPanel::toPanel(QPointF point) const {
    return point - QPointF(panelRect().topLeft());
}

QRect SuggestionPanel::clearButtonRect() const {
    const auto header = layout().frameOf(SuggestionPanelLayout::Line::RecentHeader);
    if (!header) return {};
    const double width = suggestionTextWidth(QivTypography::microMedium, clearTitle);
    const QRectF inPanel(header->right() - footerPadding - width, header->top(), width, header->height());
    return inPanel.translated(panelRect().topLeft()).toAlignedRect();
}

void SuggestionPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(panelRect());
    const QPainterPath shape = suggestionPanelRounded(panel, BrowserMetrics::suggestRadius);
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, palette_.panelBackground.color());
    painter.setPen(QPen(palette_.divider.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(suggestionPanelRounded(panel.adjusted(0.5, 0.5, -0.5, -0.5), BrowserMetrics::suggestRadius));

    painter.translate(panel.topLeft());
    const auto& state = model_.state();
    for (const auto& item : layout().items) {
        const QRectF frame = item.frame;
        switch (item.line) {
            case SuggestionPanelLayout::Line::RecentHeader:
                drawText(painter, frame, recentTitle, QivTypography::microMedium, palette_.textTertiary, Qt::AlignLeft);
                drawText(painter, frame.adjusted(0, 0, -footerPadding, 0), clearTitle, QivTypography::microMedium,
                         palette_.accent, Qt::AlignRight);
                break;
            case SuggestionPanelLayout::Line::VisitedHeader:
                drawText(painter, frame, visitedTitle, QivTypography::microMedium, palette_.textTertiary,
                         Qt::AlignLeft);
                break;
            case SuggestionPanelLayout::Line::Row: {
                const std::size_t index = *item.index;
                const BrowserSuggestion& s = state.suggestions[index];
                const RowTexts texts = rowTexts(index);
                if (state.selectedIndex == index) {
                    painter.fillPath(suggestionPanelRounded(frame, BrowserMetrics::suggestRowRadius),
                                     palette_.hoverBackground.color());
                }
                const QRectF icon(frame.left() + BrowserMetrics::suggestIconLeading, frame.center().y() - iconFrame / 2,
                                  iconFrame, iconFrame);
                if (texts.letterTile) {
                    painter.fillPath(suggestionPanelRounded(icon, tileRadius), palette_.faviconTileBackground.color());
                    drawText(painter, icon, texts.icon, {10, QivFontWeight::Semibold, 14, 0}, palette_.accent,
                             Qt::AlignHCenter);
                } else if (!texts.icon.isEmpty()) {
                    const QPixmap symbol = QivSymbol::pixmap(
                        texts.icon, palette_.iconTertiary, QSize(suggestionPanelSymbolSize, suggestionPanelSymbolSize),
                        devicePixelRatioF());
                    const double offset = (iconFrame - suggestionPanelSymbolSize) / 2;
                    painter.drawPixmap(icon.topLeft() + QPointF(offset, offset), symbol);
                }
                const bool quiet = quietRow(s.kind);
                const QivTextStyle& titleStyle =
                    s.kind == BrowserSuggestionKind::Address ? QivTypography::bodyMedium : QivTypography::body;
                const QivTextStyle& detailStyle = quiet ? QivTypography::body : QivTypography::caption;
                const QivColorToken titleColour = quiet ? palette_.textSecondary : palette_.textPrimary;
                const QivColorToken detailColour = quiet ? palette_.textSecondary : palette_.textTertiary;
                const bool addressTrailing = s.kind == BrowserSuggestionKind::Address;
                const QivTextStyle& trailingStyle = addressTrailing ? QivTypography::microMedium : QivTypography::micro;
                const QivColorToken trailingColour = addressTrailing ? palette_.accent : palette_.textTertiary;
                const double trailingWidth =
                    texts.trailing.isEmpty() ? 0 : suggestionTextWidth(trailingStyle, texts.trailing);
                const double textLeft = frame.left() + BrowserMetrics::suggestTextLeading;
                const double trailingLeft = frame.right() - suggestionGap - trailingWidth;
                const double room = trailingLeft - suggestionGap - textLeft;
                const double titleWidth = std::min(room, std::ceil(suggestionTextWidth(titleStyle, texts.title)));
                drawText(painter, QRectF(textLeft, frame.top(), titleWidth, frame.height()), texts.title, titleStyle,
                         titleColour, Qt::AlignLeft);
                const double detailLeft = textLeft + titleWidth + suggestionGap;
                drawText(painter, QRectF(detailLeft, frame.top(), room - titleWidth - suggestionGap, frame.height()),
                         texts.detail, detailStyle, detailColour, Qt::AlignLeft, Qt::ElideMiddle);
                drawText(painter, QRectF(trailingLeft, frame.top(), trailingWidth + 1, frame.height()), texts.trailing,
                         trailingStyle, trailingColour, Qt::AlignRight);
                break;
            }
            case SuggestionPanelLayout::Line::Footer: {
                // The line runs across the whole footer, the texts inset within it.
                painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 1), palette_.divider.color());
                const QRectF inner = frame.adjusted(footerPadding, 0, -footerPadding, 0);
                const double engineWidth = std::ceil(suggestionTextWidth(QivTypography::microMedium, engineText()));
                drawText(painter, inner.adjusted(0, 0, -(engineWidth + suggestionGap), 0), footerHint(),
                         QivTypography::micro, palette_.textTertiary, Qt::AlignLeft);
                drawText(painter, QRectF(inner.right() - engineWidth, inner.top(), engineWidth + 1, inner.height()),
                         engineText(), QivTypography::microMedium, QivColors::Brand::focus, Qt::AlignRight);
                break;
            }
        }
    }
}

void SuggestionPanel::hover(std::size_t index) {
    // The model moves its highlight only by steps; the step to the hovered row.
    const auto selected = model_.state().selectedIndex;
    if (selected == index) return;
    const long long delta = selected ? static_cast<long long>(index) - static_cast<long long>(*selected)
                                     : static_cast<long long>(index) + 1;
    model_.moveSelection(static_cast<int>(delta));
}

void SuggestionPanel::mouseMoveEvent(QMouseEvent* event) {
    // Leaving a row changes nothing: the highlight stays where it was.
    if (const auto row = layout().rowAt(toPanel(event->position()))) hover(*row);
    QWidget::mouseMoveEvent(event);
}

void SuggestionPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    pressedRow_.reset();
    if (event->button() != Qt::LeftButton) return;
    if (clearButtonRect().contains(event->position().toPoint())) {
        askToClear();
        return;
    }
    pressedRow_ = layout().rowAt(toPanel(event->position()));
}

void SuggestionPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const auto pressed = std::exchange(pressedRow_, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton) return;
    if (layout().rowAt(toPanel(event->position())) != pressed) return;
    const auto& suggestions = model_.state().suggestions;
    if (*pressed >= suggestions.size() || !onSubmit_) return;
    onSubmit_(BrowserSubmission::suggestion(suggestions[*pressed].action));
}

void SuggestionPanel::askToClear() {
    if (confirmation_) return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(BrowserStrings::suggestionsClearConfirm());
    QPushButton* clear = box->addButton(clearTitle, QMessageBox::DestructiveRole);
    box->addButton(BrowserStrings::cancel(), QMessageBox::RejectRole);
    connect(clear, &QPushButton::clicked, this, [this] { model_.clearRecentSearches(); });
    confirmation_ = box;
    box->open();
}

}  // namespace qiv
