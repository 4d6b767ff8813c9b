#include "SettingsFeature/Views/Kit/SettingsGroupCard.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {
constexpr int settingsGroupCardBottom = 4;
}

SettingsGroupCard::SettingsGroupCard(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    const int padding = int(SettingsMetrics::groupPadding);
    stack->setContentsMargins(padding, int(SettingsMetrics::groupTitleTop), padding, settingsGroupCardBottom);
    stack->setSpacing(0);
    title_ = makeSettingsLabel(title, QivTypography::cardTitle, QivColors::Text::primary, this);
    stack->addWidget(title_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    rows_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(rows_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    QivCardSurface::attach(*this, SettingsMetrics::groupRadius);
}

QString SettingsGroupCard::title() const {
    return title_->text();
}

void SettingsGroupCard::addRow(QWidget* row) {
    rows_->addWidget(row);
}

QList<QWidget*> SettingsGroupCard::rows() const {
    QList<QWidget*> all;
    for (int index = 0; index < rows_->count(); ++index)
        if (QWidget* row = rows_->itemAt(index)->widget()) all.push_back(row);
    return all;
}

}  // namespace qiv
