#include "SettingsFeature/Views/Kit/SettingsEntryRow.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsRow.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {
constexpr int settingsEntryChevronSize = 12;
}

SettingsEntryRow::SettingsEntryRow(const QString& title, const QString& subtitle, bool divider, QWidget* parent)
    : QAbstractButton(parent) {
    auto* chevron = new QLabel;
    chevron->setPixmap(QivSymbol::pixmap(u"chevron.right", QivColors::Icon::tertiary,
                                         QSize(settingsEntryChevronSize, settingsEntryChevronSize),
                                         devicePixelRatioF()));
    chevron->setFixedSize(settingsEntryChevronSize, settingsEntryChevronSize);
    row_ = new SettingsRow(title, subtitle, divider, SettingsMetrics::rowHeight, chevron, this);
    // Clicks on the labels reach the button.
    row_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(row_);
    setAccessibleName(title + QStringLiteral("，") + subtitle);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSize SettingsEntryRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize SettingsEntryRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

int SettingsEntryRow::heightForWidth(int width) const {
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
}

}  // namespace qiv
