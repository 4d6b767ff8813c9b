#include "SettingsFeature/Views/Page/SettingsNavView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

namespace qiv {

SettingsNavEntry::SettingsNavEntry(SettingsSection section, QWidget* parent)
    : QAbstractButton(parent), section_(section) {
    setText(title(section));
    setAccessibleName(text());
    setObjectName(QStringLiteral("settingsNav_") + QString::fromLatin1(id(section)));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(SettingsMetrics::navRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelected(false);
}

void SettingsNavEntry::setSelected(bool selected) {
    selected_ = selected;
    setFont((selected ? QivTypography::bodyMedium : QivTypography::body).font());
    // The platform's selected trait, as far as widgets carry one.
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    update();
}

QSize SettingsNavEntry::sizeHint() const {
    return {int(SettingsMetrics::navWidth - 2 * SettingsMetrics::navInset), int(SettingsMetrics::navRowHeight)};
}

void SettingsNavEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), SettingsMetrics::navRowRadius, SettingsMetrics::navRowRadius);
        painter.fillPath(highlight, QivColors::Background::page.color());
    }
    painter.setFont(font());
    qivForeground(painter, selected_ ? QivColors::Text::primary : QivColors::Text::secondary);
    painter.drawText(QRectF(rect()).adjusted(SettingsMetrics::navTextLeading, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

SettingsNavView::SettingsNavView(SettingsSection selected, const std::vector<SettingsSection>& sections,
                                 std::function<void(SettingsSection)> select, QWidget* parent)
    : QWidget(parent), select_(std::move(select)) {
    setObjectName(QStringLiteral("settingsNav"));
    setFixedWidth(int(SettingsMetrics::navWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    const int inset = int(SettingsMetrics::navInset);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(int(SettingsMetrics::navRowSpacing));
    for (SettingsSection section : sections) {
        auto* entry = new SettingsNavEntry(section, this);
        connect(entry, &QAbstractButton::clicked, this, [this, section] {
            const auto select = select_;
            if (select) select(section);
        });
        stack->addWidget(entry);
        entries_.push_back(entry);
    }
    stack->addStretch(1);
    setSelected(selected);
    QivCardSurface::attach(*this, SettingsMetrics::navRadius);
}

void SettingsNavView::setSelected(SettingsSection selected) {
    for (SettingsNavEntry* entry : entries_) entry->setSelected(entry->section() == selected);
}

SettingsNavEntry* SettingsNavView::entry(SettingsSection section) const {
    for (SettingsNavEntry* entry : entries_)
        if (entry->section() == section) return entry;
    return nullptr;
}

}  // namespace qiv
