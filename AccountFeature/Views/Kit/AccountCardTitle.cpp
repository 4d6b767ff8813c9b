#include "AccountFeature/Views/Kit/AccountCardTitle.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

AccountCardTitle::AccountCardTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    qivTextStyle(*this, QivTypography::cardTitle);
    qivForeground(*this, QivColors::Text::primary);
}

}  // namespace qiv
