#include "SettingsFeature/Views/Kit/PageStateView.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace qiv {

namespace {

constexpr int pageStateSymbolSize = 28;
constexpr int pageStateSpinnerWidth = 16;

// The platform's small indeterminate spinner: a busy bar kept small.
QWidget* pageStateSpinner(QWidget* parent) {
    auto* spinner = new QProgressBar(parent);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(pageStateSpinnerWidth * 3, pageStateSpinnerWidth / 4);
    spinner->setObjectName(QStringLiteral("pageStateSpinner"));
    return spinner;
}

}  // namespace

PageStateView::PageStateView(Kind kind, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);
    stack->addStretch(1);
    if (std::holds_alternative<Loading>(kind)) {
        stack->addWidget(pageStateSpinner(this), 0, Qt::AlignHCenter);
        stack->addWidget(makeSettingsLabel(SettingsStrings::loading(), QivTypography::caption,
                                           QivColors::Text::tertiary, this),
                         0, Qt::AlignHCenter);
    } else if (const auto* empty = std::get_if<Empty>(&kind)) {
        auto* symbol = new QLabel(this);
        symbol->setPixmap(QivSymbol::pixmap(u"tray", QivColors::Icon::tertiary,
                                            QSize(pageStateSymbolSize, pageStateSymbolSize), devicePixelRatioF()));
        symbol->setObjectName(QStringLiteral("pageStateSymbol"));
        stack->addWidget(symbol, 0, Qt::AlignHCenter);
        stack->addWidget(makeSettingsLabel(empty->message, QivTypography::body, QivColors::Text::tertiary, this),
                         0, Qt::AlignHCenter);
    } else {
        const auto& failed = std::get<Failed>(kind);
        QLabel* message =
            makeSettingsLabel(failed.message, QivTypography::body, QivColors::Text::secondary, this, true);
        message->setAlignment(Qt::AlignHCenter);
        stack->addWidget(message);
        auto* reload = new SettingsButton(SettingsStrings::reload(), SettingsButtonStyle::tint(34, 10), this);
        connect(reload, &QAbstractButton::clicked, this, [retry = failed.retry] {
            if (retry) retry();
        });
        stack->addWidget(reload, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
}

}  // namespace qiv
