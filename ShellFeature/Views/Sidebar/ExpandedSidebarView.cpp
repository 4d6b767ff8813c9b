#include "ShellFeature/Views/Sidebar/ExpandedSidebarView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/SidebarNavRow.h"
#include "ShellFeature/Views/Sidebar/SidebarUserRow.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {
constexpr int nameSpacing = 1;
}  // namespace

ExpandedSidebarView::ExpandedSidebarView(ShellState& state, QString appVersion, QWidget* parent)
    : WindowDragArea(parent), state_(state) {
    setFixedWidth(columnWidth);
    setAccessibleName(ShellStrings::sidebar());
    logo_ = new QivBrandLogo(ShellMetrics::logoSize, this);
    productName_ = new QLabel(ShellStrings::productName(), this);
    qivTextStyle(*productName_, QivTypography::cardTitle);
    qivForeground(*productName_, QivColors::Text::primary);
    version_ = new QLabel(versionLine(appVersion), this);
    version_->setTextFormat(Qt::PlainText);
    qivTextStyle(*version_, QivTypography::micro);
    qivForeground(*version_, QivColors::Text::tertiary);
    for (SidebarDestination destination : allSidebarDestinations) {
        auto* row = new SidebarNavRow(destination, false, this);
        connect(row, &QAbstractButton::clicked, this, [this, destination] { state_.select(destination); });
        connect(row, &SidebarNavRow::pointerEntered, this, [this, destination] { state_.anticipate(destination); });
        rows_.push_back(row);
    }
    userRow_ = new SidebarUserRow(state_.state().account, this);
    connect(userRow_, &QAbstractButton::clicked, this, [this] { state_.openProfile(); });
    follow();
    connect(&state_, &ShellState::changed, this, &ExpandedSidebarView::follow);
}

QString ExpandedSidebarView::versionLine(const QString& appVersion) {
    return QStringLiteral("Linux · v") + appVersion;
}

void ExpandedSidebarView::follow() {
    for (SidebarNavRow* row : rows_) row->setSelected(row->destination() == state_.state().selection);
    if (userRow_->account() != state_.state().account) userRow_->setAccount(state_.state().account);
}

void ExpandedSidebarView::resizeEvent(QResizeEvent* event) {
    WindowDragArea::resizeEvent(event);
    const int logoLeft = int(ShellMetrics::expandedLogoLeading);
    const int logoTop = int(ShellMetrics::logoTop);
    logo_->setGeometry(logoLeft, logoTop, int(ShellMetrics::logoSize), int(ShellMetrics::logoSize));
    const int textLeft = int(ShellMetrics::brandTextLeading);
    const QSize name = productName_->sizeHint();
    productName_->setGeometry(textLeft, logoTop, width() - textLeft, name.height());
    version_->setGeometry(textLeft, logoTop + name.height() + nameSpacing, width() - textLeft,
                          version_->sizeHint().height());
    int top = int(ShellMetrics::navTop);
    for (SidebarNavRow* row : rows_) {
        row->move(int(ShellMetrics::expandedSidebarInset), top);
        top += row->height() + int(ShellMetrics::navRowSpacing);
    }
    userRow_->move(int(ShellMetrics::expandedSidebarInset),
                   height() - int(ShellMetrics::sidebarBottomInset) - userRow_->height());
}

void ExpandedSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QivColors::Background::card.color());
}

}  // namespace qiv
