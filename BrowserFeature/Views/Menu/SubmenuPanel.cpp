#include "BrowserFeature/Views/Menu/SubmenuPanel.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Menu/BrowserMenuPainting.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

using Kind = BrowserMenuSubitem::Action::Kind;
namespace P = BrowserMenuPainting;

constexpr double submenuPanelRowPadding = 10;
constexpr double spacing = 8;
constexpr double minimumSpacer = 4;
constexpr double detailMaxWidth = 90;
constexpr double rowRadius = 8;
constexpr double dividerSpace = 4;
constexpr double submenuPanelDisabledOpacity = 0.4;

bool setApart(const std::vector<BrowserMenuSubitem>& rows, std::size_t index) {
    if (index == 0) return false;
    const Kind kind = rows[index].action.kind;
    return kind == Kind::ShowAllHistory || kind == Kind::ShowAllBookmarks ||
           rows[index - 1].action.kind == Kind::AddBookmark;
}

QString accessibleText(const BrowserMenuSubitem& entry) {
    QStringList texts{entry.title};
    if (entry.detail) texts << *entry.detail;
    if (entry.shortcut) texts << *entry.shortcut;
    return texts.join(BrowserStrings::listSeparator());
}

}  // namespace

// One entry: a button for accessibility and clicks, painted by its panel's rules.
class SubmenuPanel::Row final : public QAbstractButton {
public:
    Row(SubmenuPanel& panel, std::size_t index) : QAbstractButton(&panel), panel_(panel), index_(index) {
        setFocusPolicy(Qt::NoFocus);
        refresh();
        connect(this, &QAbstractButton::clicked, this, [this] { panel_.choose(index_); });
    }

    void refresh() {
        const auto& entry = panel_.rows_[index_];
        setEnabled(entry.isEnabled);
        setAccessibleName(accessibleText(entry));
        update();
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        panel_.setHovered(panel_.rows_[index_].id);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        panel_.leave(panel_.rows_[index_].id);
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const auto& entry = panel_.rows_[index_];
        const auto& palette = panel_.palette_;
        QPainter painter(this);
        const QRectF frame(rect());
        const bool lit = panel_.isLit(entry.id);
        if (lit) P::fillRounded(painter, frame, rowRadius, palette.hoverBackground);
        const QRectF inner = frame.adjusted(submenuPanelRowPadding, 0, -submenuPanelRowPadding, 0);
        double right = inner.right();
        if (entry.shortcut) {
            const double width = std::ceil(P::textWidth(QivTypography::micro, *entry.shortcut));
            P::drawText(painter, QRectF(right - width, inner.top(), width + 1, inner.height()), *entry.shortcut,
                        QivTypography::micro, palette.textTertiary, Qt::AlignRight);
            right -= width + spacing;
        }
        if (entry.detail) {
            const double width = std::min(detailMaxWidth, std::ceil(P::textWidth(QivTypography::micro, *entry.detail)));
            P::drawText(painter, QRectF(right - width, inner.top(), width, inner.height()), *entry.detail,
                        QivTypography::micro, palette.textTertiary, Qt::AlignRight);
            right -= width + spacing;
        }
        if (entry.shortcut || entry.detail) right -= minimumSpacer + spacing;
        const QivColorToken titleColour = lit && !palette.isDark ? QivColors::Text::brand : palette.textPrimary;
        painter.setOpacity(entry.isEnabled ? 1.0 : submenuPanelDisabledOpacity);
        P::drawText(painter, QRectF(inner.left(), inner.top(), right - inner.left(), inner.height()), entry.title,
                    QivTypography::caption, titleColour);
    }

private:
    SubmenuPanel& panel_;
    const std::size_t index_;
};

SubmenuPanel::SubmenuPanel(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

SubmenuPanel::~SubmenuPanel() = default;

SubmenuPanel::Layout SubmenuPanel::layout(const std::vector<BrowserMenuSubitem>& rows) {
    Layout result;
    const double left = BrowserMetrics::menuInset;
    const double width = BrowserMetrics::submenuWidth - 2 * BrowserMetrics::menuInset;
    double y = BrowserMetrics::menuInset;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (setApart(rows, index)) {
            result.lines.push_back({std::nullopt, QRectF(left, y + dividerSpace, width, 1)});
            y += 2 * dividerSpace + 1;
        }
        result.lines.push_back({index, QRectF(left, y, width, BrowserMetrics::submenuRowHeight)});
        y += BrowserMetrics::submenuRowHeight;
    }
    result.size = QSizeF(BrowserMetrics::submenuWidth, y + BrowserMetrics::menuInset);
    return result;
}

void SubmenuPanel::setRows(std::vector<BrowserMenuSubitem> rows) {
    if (rows == rows_) return;
    const bool sameIDs = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                    [](const auto& a, const auto& b) { return a.id == b.id; });
    rows_ = std::move(rows);
    if (!sameIDs) {
        // Later: a row may be inside its own click when the rows change.
        for (auto* row : rowWidgets_) {
            row->hide();
            row->deleteLater();
        }
        rowWidgets_.clear();
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            auto* row = new Row(*this, index);
            row->show();
            rowWidgets_.push_back(row);
        }
        if (hovered_ && !rowButton(*hovered_)) hovered_.reset();
    } else {
        for (auto* row : rowWidgets_) row->refresh();
    }
    const QPoint origin = panelRect().topLeft();
    for (const auto& line : layout(rows_).lines)
        if (line.row) rowWidgets_[*line.row]->setGeometry(line.frame.translated(origin).toAlignedRect());
    resize(sizeHint());
    updateGeometry();
    update();
}

QRect SubmenuPanel::panelRect() const {
    const QMargins margins = BrowserMenuPainting::shadowMargins();
    const QSizeF size = layout(rows_).size;
    return {margins.left(), margins.top(), int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize SubmenuPanel::sizeHint() const {
    return panelRect().marginsAdded(BrowserMenuPainting::shadowMargins()).size();
}

QAbstractButton* SubmenuPanel::rowButton(const QString& id) const {
    for (std::size_t index = 0; index < rows_.size() && index < rowWidgets_.size(); ++index)
        if (rows_[index].id == id) return rowWidgets_[index];
    return nullptr;
}

bool SubmenuPanel::isLit(const QString& id) const {
    if (hovered_ != id) return false;
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.id == id; });
    return found != rows_.end() && found->isEnabled;
}

void SubmenuPanel::setHovered(std::optional<QString> id) {
    if (hovered_ == id) return;
    hovered_ = std::move(id);
    for (auto* row : rowWidgets_) row->update();
}

void SubmenuPanel::leave(const QString& id) {
    if (hovered_ == id) setHovered(std::nullopt);
}

void SubmenuPanel::choose(std::size_t index) {
    if (index >= rows_.size() || !rows_[index].isEnabled || !perform_) return;
    // The handler may close the menu and take this panel with it.
    const auto perform = perform_;
    const auto action = rows_[index].action;
    perform(action);
}

void SubmenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF panel(panelRect());
    BrowserMenuPainting::paintFrame(painter, panel, palette_);
    for (const auto& line : layout(rows_).lines)
        if (!line.row) painter.fillRect(line.frame.translated(panel.topLeft()), palette_.divider.color());
}

void SubmenuPanel::hideEvent(QHideEvent* event) {
    // Shown again, it starts without a hovered row.
    setHovered(std::nullopt);
    QWidget::hideEvent(event);
}

}  // namespace qiv
