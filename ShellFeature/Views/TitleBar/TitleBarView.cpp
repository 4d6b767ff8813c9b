#include "ShellFeature/Views/TitleBar/TitleBarView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/TitleBar/GlobalSearchField.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

namespace qiv {

namespace {

constexpr int titleBarViewMinimumGap = 16;
constexpr int titleBarViewSymbolPixels = 15;

// A 34-point square button with a symbol, on the card colour with a border.
class SquareButton final : public QAbstractButton {
public:
    SquareButton(QString symbol, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol)) {
        const int side = int(ShellMetrics::sidebarButtonSize);
        setFixedSize(side, side);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath square;
        square.addRoundedRect(box, ShellMetrics::sidebarButtonRadius, ShellMetrics::sidebarButtonRadius);
        painter.fillPath(square, QivColors::Background::card.color());
        painter.setPen(QPen(QivColors::Border::default_.color(), 1));
        painter.drawPath(square);
        const QRectF icon(QPointF(width() - titleBarViewSymbolPixels, height() - titleBarViewSymbolPixels) / 2,
                          QSizeF(titleBarViewSymbolPixels, titleBarViewSymbolPixels));
        painter.drawPixmap(
            icon,
            QivSymbol::pixmap(symbol_, QivColors::Icon::secondary,
                              QSize(titleBarViewSymbolPixels, titleBarViewSymbolPixels), devicePixelRatioF()),
            QRectF(0, 0, titleBarViewSymbolPixels * devicePixelRatioF(),
                   titleBarViewSymbolPixels * devicePixelRatioF()));
    }

private:
    QString symbol_;
};

// The title's first part as a plain link.
class LinkButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override {
        return QFontMetrics(QivTypography::pageTitle.font()).size(Qt::TextSingleLine, text());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qivTextStyle(painter, QivTypography::pageTitle);
        qivForeground(painter, QivColors::Text::primary);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QLabel* titleText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, QivTypography::pageTitle);
    qivForeground(*label, QivColors::Text::primary);
    return label;
}

}  // namespace

TitleBarView::TitleBarView(ShellState& state, QWidget* parent) : WindowDragArea(parent), state_(state) {
    setFixedHeight(int(ShellMetrics::titleBarHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(ShellMetrics::titleBarLeading), 0, int(ShellMetrics::titleBarTrailing), 0);
    row->setSpacing(0);
    toggle_ = new SquareButton(QStringLiteral("sidebar.left"), this);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { state_.toggleSidebar(); });
    row->addWidget(toggle_);
    row->addSpacing(int(ShellMetrics::titleSpacing));
    link_ = new LinkButton(this);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setFocusPolicy(Qt::NoFocus);
    connect(link_, &QAbstractButton::clicked, this, [this] { state_.goToBreadcrumbParent(); });
    separator_ = titleText(this);
    separator_->setText(separator);
    title_ = titleText(this);
    title_->setAccessibleDescription(ShellStrings::titleBarHeading());
    row->addWidget(link_);
    row->addWidget(separator_);
    row->addWidget(title_);
    row->addStretch(1);
    row->addSpacing(titleBarViewMinimumGap);
    follow();
    connect(&state_, &ShellState::changed, this, &TitleBarView::follow);
}

GlobalSearchField* TitleBarView::searchField() const {
    return qobject_cast<GlobalSearchField*>(search_.data());
}

void TitleBarView::setCommandMenu(QMenu* menu) {
    if (!menuButton_) {
        menuButton_ = new SquareButton(QStringLiteral("ellipsis"), this);
        menuButton_->setAccessibleName(ShellStrings::titleBarMenu());
        static_cast<QHBoxLayout*>(layout())->addWidget(menuButton_);
    }
    disconnect(menuButton_, &QAbstractButton::clicked, nullptr, nullptr);
    connect(menuButton_, &QAbstractButton::clicked, menu, [this, menu] {
        menu->popup(menuButton_->mapToGlobal(QPoint(menuButton_->width() - menu->sizeHint().width(),
                                                    menuButton_->height())));
    });
}

void TitleBarView::follow() {
    const bool collapsed = state_.isSidebarCollapsed();
    // The toggle-sidebar command's own shortcut, as this desktop writes it.
    const QString keys = shortcut(ShellCommand::ToggleSidebar)->label();
    toggle_->setToolTip(
        (collapsed ? ShellStrings::expandSidebarHintPrefix() : ShellStrings::collapseSidebarHintPrefix()) + keys +
        ShellStrings::sidebarHintSuffix());
    toggle_->setAccessibleName(collapsed ? ShellStrings::expandSidebar() : ShellStrings::collapseSidebar());

    const QStringList parts = state_.titleSegments();
    const bool linked = parts.size() >= 2;
    link_->setVisible(linked);
    separator_->setVisible(linked);
    if (linked) {
        link_->setText(parts.front());
        link_->setToolTip(ShellStrings::backPrefix() + parts.front());
        link_->updateGeometry();
    }
    title_->setText(parts.isEmpty() ? QString() : parts.back());

    const bool searching = state_.showsGlobalSearch();
    if (searching && !search_) {
        auto* field = new GlobalSearchField(state_, this);
        auto* row = static_cast<QHBoxLayout*>(layout());
        // Before the menu button, when there is one.
        const int at = menuButton_ ? row->indexOf(menuButton_) : row->count();
        row->insertWidget(at, field);
        row->insertSpacing(at + 1, int(ShellMetrics::toolSpacing));
        search_ = field;
    } else if (!searching && search_) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        const int at = row->indexOf(search_);
        delete row->takeAt(at + 1);  // the spacing after it
        delete row->takeAt(at);
        // Later: this may run inside the field's own Return key.
        search_->hide();
        search_->deleteLater();
        search_ = nullptr;
    }
}

}  // namespace qiv
