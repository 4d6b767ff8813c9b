#include "SettingsFeature/Views/Kit/SettingsStandInCard.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {
constexpr int settingsStandInSpacing = 10;
}

SettingsStandInCard::SettingsStandInCard(DesignFrame frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName(QStringLiteral("settingsStandIn") + QString::fromLatin1(toWire(frame)));
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(settingsStandInSpacing);
    stack->addStretch(1);
    const QString code = QString::fromLatin1(toWire(frame));
    lines_ = {
        makeSettingsLabel(code, QivTypography::numberLarge, QivColors::Text::brand, this),
        makeSettingsLabel(subject(frame), QivTypography::cardTitle, QivColors::Text::primary, this),
        makeSettingsLabel(QStringLiteral("占位页 · 内容在 %1 实现 · Figma %2").arg(implementationStep(frame), nodeId(frame)),
                          QivTypography::caption, QivColors::Text::tertiary, this),
    };
    for (QLabel* line : lines_) {
        line->setAlignment(Qt::AlignCenter);
        stack->addWidget(line);
    }
    stack->addStretch(1);
    setAccessibleName(lines().join(QLatin1Char(' ')));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QivCardSurface::attach(*this, SettingsMetrics::pageCardRadius);
}

QStringList SettingsStandInCard::lines() const {
    QStringList texts;
    for (const QLabel* line : lines_) texts.push_back(line->text());
    return texts;
}

}  // namespace qiv
