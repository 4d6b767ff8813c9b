#include "ShellFeature/Views/Frame/MainShellView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/ShellModalScope.h"
#include "ShellFeature/Views/Sidebar/CollapsedSidebarView.h"
#include "ShellFeature/Views/Sidebar/ExpandedSidebarView.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"

#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

void fill(QWidget& widget, QivColorToken colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour.color());
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

}  // namespace

MainShellView::MainShellView(ShellState& state, QString appVersion, ShellPageBuilder pageBuilder, QWidget* parent)
    : QWidget(parent), state_(state) {
    setMinimumSize(minimumWindowSize);
    auto* frame = new QWidget;
    fill(*frame, QivColors::Background::page);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    expanded_ = new ExpandedSidebarView(state_, std::move(appVersion));
    collapsed_ = new CollapsedSidebarView(state_);
    divider_ = new QWidget;
    divider_->setFixedWidth(dividerWidth);
    fill(*divider_, QivColors::Border::default_);
    column_ = new QWidget;
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    titleBar_ = new TitleBarView(state_);
    content_ = new ShellContentView(state_, std::move(pageBuilder));
    stack->addWidget(titleBar_);
    stack->addWidget(content_, 1);

    row->addWidget(expanded_);
    row->addWidget(collapsed_);
    row->addWidget(divider_);
    row->addWidget(column_, 1);

    scope_ = new ShellModalScope(state_.modalHost(), frame, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope_);

    follow();
    connect(&state_, &ShellState::changed, this, &MainShellView::follow);
}

QWidget* MainShellView::sidebar() const {
    return state_.isSidebarCollapsed() ? static_cast<QWidget*>(collapsed_) : expanded_;
}

void MainShellView::follow() {
    const bool collapsed = state_.isSidebarCollapsed();
    expanded_->setVisible(!collapsed);
    collapsed_->setVisible(collapsed);
    // Above its siblings: the collapsed buttons' tooltips reach over the page.
    sidebar()->raise();
}

void MainShellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    state_.setWindowWidth(width());
}

void MainShellView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_.setWindowWidth(width());
}

}  // namespace qiv
