#include "BrowserFeature/Views/Menu/BrowserMenuPanel.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserMenuModel.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Menu/BrowserMenuPainting.h"
#include "BrowserFeature/Views/Menu/SubmenuPanel.h"
#include "BrowserFeature/Views/Menu/ZoomRow.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

namespace P = BrowserMenuPainting;
using M = BrowserMetrics;
using Kind = BrowserMenuSubitem::Action::Kind;

constexpr double rowPadding = 12;
constexpr double symbolSize = 14;
constexpr double disabledOpacity = 0.4;
constexpr double headerPadding = 10;
constexpr double headerSpacing = 10;
// The share menu hangs above a point this far in from the window's bottom right.
constexpr QPoint shareAnchorInset{60, 120};

std::size_t indexOf(BrowserMenuItem item) {
    return static_cast<std::size_t>(std::find(allBrowserMenuItems.begin(), allBrowserMenuItems.end(), item) -
                                    allBrowserMenuItems.begin());
}

// Linux has no system share picker: a small menu that copies the address or
// hands it to the mail program.
void showShareMenu(QWidget* window, BrowserSession& session, const QUrl& url) {
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString address = url.toString(QUrl::FullyEncoded);
    // Bound to the session: with it gone there is no window to tell.
    QObject::connect(menu->addAction(BrowserStrings::menuCopyLink()), &QAction::triggered, &session,
                     [address, &session] {
                         QGuiApplication::clipboard()->setText(address);
                         session.documentCommands().noteLinkCopied();
                     });
    QObject::connect(menu->addAction(BrowserStrings::menuSendByMail()), &QAction::triggered, &session,
                     [url, &session] { session.prompts().shareByMail(url); });
    const QPoint anchor = window->mapToGlobal(QPoint(window->width(), window->height()) - shareAnchorInset);
    // Above the anchor when there is room, as its upper edge is preferred.
    menu->popup(anchor - QPoint(0, menu->sizeHint().height()));
}

}  // namespace

// One command row; its rules are the menu model's, its look the panel's.
class BrowserMenuPanel::Row final : public QAbstractButton {
public:
    Row(BrowserMenuPanel& panel, BrowserMenuItem item) : QAbstractButton(&panel), panel_(panel), item_(item) {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(accessibleText(item));
        connect(this, &QAbstractButton::clicked, this, [this] { panel_.activate(item_); });
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        panel_.hover(item_);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        panel_.leave(item_);
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const auto& palette = panel_.palette_;
        QPainter painter(this);
        const QRectF frame(rect());
        const bool lit = panel_.isLit(item_);
        if (lit) P::fillRounded(painter, frame, M::menuRowRadius, palette.hoverBackground);
        const QivColorToken brandOrPrimary = palette.isDark ? palette.textPrimary : QivColors::Text::brand;
        painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity);

        const double offset = (M::menuIconSize - symbolSize) / 2;
        const QPixmap symbol = QivSymbol::pixmap(systemImage(item_), lit ? brandOrPrimary : palette.icon,
                                                 QSize(symbolSize, symbolSize), devicePixelRatioF());
        painter.drawPixmap(QPointF(M::menuIconLeading + offset, frame.center().y() - symbolSize / 2), symbol);

        const QString mark = trailingMark(item_);
        const QivTextStyle& markStyle = qiv::shortcut(item_) ? QivTypography::micro : QivTypography::body;
        const double markWidth = mark.isEmpty() ? 0 : std::ceil(P::textWidth(markStyle, mark));
        const double markLeft = frame.right() - rowPadding - markWidth;
        P::drawText(painter, QRectF(markLeft, 0, markWidth + 1, frame.height()), mark, markStyle,
                    lit ? brandOrPrimary : palette.textTertiary, Qt::AlignRight);
        P::drawText(painter, QRectF(M::menuTextLeading, 0, markLeft - M::menuTextLeading, frame.height()),
                    qiv::title(item_), lit ? QivTypography::bodyMedium : QivTypography::body,
                    lit && !palette.isDark ? QivColors::Text::brand : palette.textPrimary);
    }

private:
    BrowserMenuPanel& panel_;
    const BrowserMenuItem item_;
};

// The account card: the initial on the brand gradient, the name and status.
class BrowserMenuPanel::Header final : public QAbstractButton {
public:
    explicit Header(BrowserMenuPanel& panel) : QAbstractButton(&panel), panel_(panel) {
        setFocusPolicy(Qt::NoFocus);
        setToolTip(BrowserStrings::menuAccountHelp());
        connect(this, &QAbstractButton::clicked, this, [this] { panel_.openAccount(); });
    }

    void setAccount(const BrowserMenuAccount& account) {
        account_ = account;
        setAccessibleName(account.name + BrowserStrings::listSeparator() + account.status.value_or(QString()));
        update();
    }
    const BrowserMenuAccount& account() const { return account_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& palette = panel_.palette_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        P::fillRounded(painter, frame, M::menuProfileRadius, palette.subtleBackground);

        const double side = M::menuAvatarSize;
        const QRectF avatar(headerPadding, frame.center().y() - side / 2, side, side);
        QLinearGradient gradient(avatar.topLeft(), avatar.bottomRight());
        gradient.setColorAt(0, QivColors::Brand::gradientStart.color());
        gradient.setColorAt(1, QivColors::Brand::gradientEnd.color());
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(avatar);
        P::drawText(painter, avatar, account_.initial(), QivTypography::labelMedium, QivColors::Text::onPrimary,
                    Qt::AlignHCenter);

        const double left = avatar.right() + headerSpacing;
        const QRectF texts(left, 0, frame.right() - headerPadding - left, frame.height());
        if (!account_.status) {
            P::drawText(painter, texts, account_.name, QivTypography::labelMedium, palette.textPrimary);
            return;
        }
        const double nameHeight = QivTypography::labelMedium.lineHeight;
        const double statusHeight = QivTypography::micro.lineHeight;
        const double top = frame.center().y() - (nameHeight + statusHeight) / 2;
        P::drawText(painter, QRectF(left, top, texts.width(), nameHeight), account_.name, QivTypography::labelMedium,
                    palette.textPrimary);
        P::drawText(painter, QRectF(left, top + nameHeight, texts.width(), statusHeight), *account_.status,
                    QivTypography::micro, palette.textTertiary);
    }

private:
    BrowserMenuPanel& panel_;
    BrowserMenuAccount account_;
};

BrowserMenuPanel::BrowserMenuPanel(BrowserSession& session, const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), session_(session), palette_(palette) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(BrowserStrings::menuPanelName());
    submenuPanel_ = new SubmenuPanel(palette, this);
    submenuPanel_->setPerform([this](const BrowserMenuSubitem::Action& action) { perform(action); });
    submenuPanel_->hide();
    header_ = new Header(*this);
    for (const auto item : allBrowserMenuItems) rows_[indexOf(item)] = new Row(*this, item);
    zoomRow_ = new ZoomRow(session.documentCommands(), palette, this);
    // Under the rows: its shadow margin reaches over the panel's leading edge.
    submenuPanel_->lower();
    connect(&session_, &BrowserSession::changed, this, &BrowserMenuPanel::refresh);
    connect(&session_.library(), &BrowserLibrary::changed, this, &BrowserMenuPanel::refresh);
    refresh();
}

BrowserMenuPanel::~BrowserMenuPanel() = default;

QString BrowserMenuPanel::trailingMark(BrowserMenuItem item) {
    const auto keys = shortcut(item);
    if (keys) return hasSubmenu(item) ? *keys + QStringLiteral("  ›") : *keys;
    return hasSubmenu(item) ? QStringLiteral("›") : QString();
}

QString BrowserMenuPanel::accessibleText(BrowserMenuItem item) {
    const auto keys = shortcut(item);
    return keys ? title(item) + BrowserStrings::listSeparator() + *keys : title(item);
}

QRect BrowserMenuPanel::panelRect() const {
    const QMargins margins = P::shadowMargins();
    return {margins.left() - int(BrowserMenuLayout::submenuOffset), margins.top(), int(M::menuWidth),
            int(std::ceil(layout_.size.height()))};
}

QSize BrowserMenuPanel::sizeHint() const {
    const QMargins margins = P::shadowMargins();
    const QRect panel = panelRect();
    int bottom = panel.bottom() + 1 + margins.bottom();
    if (submenu_) bottom = std::max(bottom, submenuPanel_->geometry().bottom() + 1);
    return {panel.right() + 1 + margins.right(), bottom};
}

QPoint BrowserMenuPanel::mainOrigin() const {
    // The panel's top right in the parent, kept while the widget grows.
    return anchor_ ? anchor_->toPoint() : geometry().topLeft() + panelRect().topRight() + QPoint(1, 0);
}

void BrowserMenuPanel::placeUnder(const QRectF& menuButton) {
    anchor_ = QPointF(std::round(menuButton.right() + M::menuTrailingOverhang),
                      std::round(menuButton.bottom() + M::menuGapBelowButton));
    refresh();
}

bool BrowserMenuPanel::isLit(BrowserMenuItem item) const {
    return (hovered_ == item || submenu_ == item) && BrowserMenuModel::isEnabled(item, context_);
}

QAbstractButton* BrowserMenuPanel::rowButton(BrowserMenuItem item) const {
    auto* row = rows_[indexOf(item)];
    return row->isVisibleTo(this) ? row : nullptr;
}

QAbstractButton* BrowserMenuPanel::accountHeader() const {
    return header_->isVisibleTo(this) ? header_ : nullptr;
}

QString BrowserMenuPanel::avatarText() const {
    return accountHeader() ? header_->account().initial() : QString();
}

void BrowserMenuPanel::refresh() {
    const QPoint origin = mainOrigin();
    context_ = BrowserMenuContext::of(session_);
    layout_ = BrowserMenuLayout::make(context_);
    const QPoint offset = panelRect().topLeft();
    const auto place = [&](QWidget* widget, const std::optional<QRectF>& frame) {
        widget->setVisible(frame.has_value());
        if (frame) widget->setGeometry(frame->translated(offset).toAlignedRect());
    };
    place(header_, layout_.frameOf(BrowserMenuLayout::Line::AccountHeader));
    if (context_.account) header_->setAccount(*context_.account);
    for (const auto item : allBrowserMenuItems) {
        auto* row = rows_[indexOf(item)];
        place(row, layout_.frameOf(item));
        row->setEnabled(BrowserMenuModel::isEnabled(item, context_));
        row->setToolTip(BrowserMenuModel::help(item, context_).value_or(QString()));
        row->update();
    }
    place(zoomRow_, layout_.frameOf(BrowserMenuLayout::Line::ZoomRow));
    zoomRow_->setContext(context_);
    placeSubmenu();
    const QSize size = sizeHint();
    setGeometry(QRect(origin - QPoint(panelRect().right() + 1, panelRect().top()), size));
    update();
}

void BrowserMenuPanel::placeSubmenu() {
    if (!submenu_ || !hasSubmenu(*submenu_)) {
        submenuPanel_->hide();
        return;
    }
    submenuPanel_->setRows(rows(*submenu_));
    const QPoint panelTop =
        panelRect().topLeft() +
        QPoint(int(BrowserMenuLayout::submenuOffset), int(std::round(BrowserMenuLayout::rowTop(*submenu_, context_))));
    submenuPanel_->setGeometry(QRect(panelTop - submenuPanel_->panelRect().topLeft(), submenuPanel_->sizeHint()));
    submenuPanel_->show();
}

void BrowserMenuPanel::setSubmenu(std::optional<BrowserMenuItem> item) {
    if (submenu_ == item) return;
    submenu_ = item;
    refresh();
}

std::vector<BrowserMenuSubitem> BrowserMenuPanel::rows(BrowserMenuItem item) const {
    const auto& library = session_.library().state();
    switch (item) {
        case BrowserMenuItem::History: return BrowserMenuModel::historySubitems(library, context_);
        case BrowserMenuItem::Bookmarks: return BrowserMenuModel::bookmarkSubitems(library, context_);
        case BrowserMenuItem::PrintShare: return BrowserMenuModel::printShareSubitems(context_);
        default: return {};
    }
}

void BrowserMenuPanel::hover(BrowserMenuItem item) {
    hovered_ = item;
    if (hasSubmenu(item) && BrowserMenuModel::isEnabled(item, context_)) {
        setSubmenu(item);
    } else {
        setSubmenu(std::nullopt);
    }
    for (auto* row : rows_) row->update();
}

void BrowserMenuPanel::leave(BrowserMenuItem item) {
    // The submenu stays: the pointer may be on its way into it.
    if (hovered_ != item) return;
    hovered_.reset();
    rows_[indexOf(item)]->update();
}

void BrowserMenuPanel::requestClose() {
    setSubmenu(std::nullopt);
    Q_EMIT closeRequested();
}

void BrowserMenuPanel::activate(BrowserMenuItem item) {
    if (!BrowserMenuModel::isEnabled(item, context_)) return;
    if (hasSubmenu(item)) {
        // The hover that came before the click may have opened it already:
        // a click only opens, so it never undoes what the user sees.
        setSubmenu(item);
        return;
    }
    // The host may take the panel away on close: only locals from here on.
    BrowserSession& session = session_;
    requestClose();
    switch (item) {
        case BrowserMenuItem::NewTab: session.newTab(); break;
        case BrowserMenuItem::NewIncognitoWindow:
            if (session.actions().openIncognito) session.actions().openIncognito(std::nullopt);
            break;
        case BrowserMenuItem::Downloads: session.openInternalPage(BrowserInternalPage::Downloads); break;
        case BrowserMenuItem::Translate: session.sheets().requestTranslation(); break;
        case BrowserMenuItem::Find: session.documentCommands().showFind(); break;
        case BrowserMenuItem::Settings: session.sheets().presentSettings(); break;
        case BrowserMenuItem::ClearData: session.sheets().presentClearData(); break;
        case BrowserMenuItem::History:
        case BrowserMenuItem::Bookmarks:
        case BrowserMenuItem::PrintShare: break;
    }
}

void BrowserMenuPanel::openAccount() {
    if (session_.actions().openAccount) session_.actions().openAccount();
    requestClose();
}

void BrowserMenuPanel::perform(const BrowserMenuSubitem::Action& action) {
    BrowserSession& session = session_;
    // The window outlives the panel's closing; the panel may not.
    QWidget* window = this->window();
    requestClose();
    switch (action.kind) {
        case Kind::Open:
            if (action.url) session.open(*action.url, std::nullopt, BrowserOpenDisposition::CurrentTab);
            break;
        case Kind::ShowAllHistory:
            if (session.actions().showLibrary) session.actions().showLibrary(BrowserLibrarySection::History);
            break;
        case Kind::ShowAllBookmarks:
            if (session.actions().showLibrary) session.actions().showLibrary(BrowserLibrarySection::Bookmarks);
            break;
        case Kind::AddBookmark: session.sheets().requestAddBookmark(); break;
        case Kind::Print: session.documentCommands().print(); break;
        case Kind::SavePDF: session.documentCommands().saveAsPDF(); break;
        case Kind::Share:
            if (const auto url = session.documentCommands().shareableURL(); url) showShareMenu(window, session, *url);
            break;
        case Kind::CopyLink:
            if (const auto url = session.documentCommands().shareableURL()) {
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(url->toString(QUrl::FullyEncoded));
                session.documentCommands().noteLinkCopied();
            }
            break;
    }
}

void BrowserMenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF panel(panelRect());
    P::paintFrame(painter, panel, palette_);
    for (const auto& entry : layout_.entries) {
        if (entry.line != BrowserMenuLayout::Line::Divider) continue;
        const QRectF frame = entry.frame.translated(panel.topLeft());
        painter.fillRect(QRectF(frame.left(), frame.center().y() - 0.5, frame.width(), 1), palette_.divider.color());
    }
}

void BrowserMenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrowserMenuPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint at = event->position().toPoint();
    const bool onSubmenu =
        submenuPanel_->isVisible() && submenuPanel_->panelRect().translated(submenuPanel_->pos()).contains(at);
    // The room beside the panels is outside the menu.
    if (!panelRect().contains(at) && !onSubmenu) requestClose();
}

void BrowserMenuPanel::showEvent(QShowEvent* event) {
    setFocus(Qt::PopupFocusReason);
    QWidget::showEvent(event);
}

void BrowserMenuPanel::hideEvent(QHideEvent* event) {
    // Shown again, it starts with no hovered row.
    hovered_.reset();
    QWidget::hideEvent(event);
}

}  // namespace qiv
