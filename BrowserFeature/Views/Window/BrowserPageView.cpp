#include "BrowserFeature/Views/Window/BrowserPageView.h"

#include "BrowserFeature/PagePort/BrowserWebPage.h"
#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserKeyHold.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Menu/BrowserMenuPanel.h"
#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsPage.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Suggestions/BrowserAddressFieldSession.h"
#include "BrowserFeature/Views/Suggestions/BrowserSubmitter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionFrameReporter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/Window/BrowserTabStrip.h"
#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"
#include "BrowserFeature/Views/Window/FormPromptHost.h"
#include "BrowserFeature/Views/Window/NoticeToast.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace qiv {

namespace {

// The clear layer under the open menu: a press anywhere on it closes the menu
// and reaches nothing beneath.
class MenuScrim : public QWidget {
public:
    MenuScrim(std::function<void()> pressed, QWidget* parent) : QWidget(parent), pressed_(std::move(pressed)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        pressed_();
    }

private:
    std::function<void()> pressed_;
};

std::unique_ptr<AddressBarModel> makeModel(AddressBarModel* given, BrowserSession& session, Sleeper& sleeper) {
    if (given) return nullptr;
    return std::make_unique<AddressBarModel>(session.library(), AddressBarModel::windowDebounce,
                                             session.scope() == BrowserScope::Incognito, sleeper);
}

int serialFor(const BrowserSession& session, BrowserFocusRequest::Target target) {
    const auto& request = session.state().focusRequest;
    return request.target == target ? request.serial : 0;
}

}  // namespace

BrowserPageView::BrowserPageView(Dependencies dependencies, Chrome chrome, QWidget* parent)
    : QWidget(parent),
      session_(dependencies.session),
      chrome_(chrome),
      palette_(BrowserPalette::forScope(session_.scope())),
      ownAddressBar_(makeModel(dependencies.addressBar, session_, dependencies.sleeper)),
      ownHomeSearch_(makeModel(dependencies.homeSearch, session_, dependencies.sleeper)),
      addressBar_(dependencies.addressBar ? dependencies.addressBar : ownAddressBar_.get()),
      homeSearch_(dependencies.homeSearch ? dependencies.homeSearch : ownHomeSearch_.get()),
      fieldSession_(std::make_unique<BrowserAddressFieldSession>(session_)),
      body_(new QWidget(this)),
      face_(new QWidget(body_)) {
    auto* downloads = session_.downloads();
    auto& sleeper = dependencies.sleeper;
    const Clock& clock = dependencies.clock;

    const bool ownWindow = chrome_ == Chrome::Window;
    strip_ = new BrowserTabStrip(
        session_, ownWindow ? BrowserMetrics::incognitoWindowTabLeading : BrowserMetrics::tabStripLeading, ownWindow,
        palette_);
    toolbar_ = new BrowserToolbar(
        {session_, *addressBar_, sleeper, downloads, &dismissal_, &omniboxAnchor_, &menuAnchor_}, palette_);
    findBar_ = new BrowserFindBar(session_.documentCommands(), palette_);
    auto pages = BrowserContentArea::Pages::standard(session_, palette_);
    if (downloads) {
        pages.downloads = [this, downloads]() -> QWidget* {
            return new BrowserDownloadsPage(*downloads, session_, palette_);
        };
    }
    pages.newTab = [this, &sleeper, &clock]() -> QWidget* {
        return new NewTabContent({session_, *homeSearch_, *fieldSession_, sleeper, clock, &dismissal_}, false,
                                 palette_);
    };
    content_ = new BrowserContentArea(session_, std::move(pages), palette_);

    auto* stack = new QVBoxLayout(face_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(strip_);
    stack->addWidget(toolbar_);
    stack->addWidget(findBar_);
    stack->addWidget(content_, 1);

    landing_ =
        new NewTabContent({session_, *homeSearch_, *fieldSession_, sleeper, clock, &dismissal_}, true, palette_, body_);
    landing_->hide();

    suggestions_ = new SuggestionPanel(*addressBar_, palette_, clock, body_);
    suggestions_->setOnSubmit(
        [this](BrowserSubmission submission) { BrowserSubmitter::submit(submission, *fieldSession_, *addressBar_); });
    new SuggestionFrameReporter(*suggestions_, dismissal_, BrowserSuggestionDismissal::Field::AddressBar, true,
                                SuggestionPanel::shadowMargins());
    suggestions_->hide();

    menuScrim_ = new MenuScrim([this] { menu_->requestClose(); }, body_);
    menuScrim_->hide();
    menu_ = new BrowserMenuPanel(session_, palette_, body_);
    menu_->hide();
    connect(menu_, &BrowserMenuPanel::closeRequested, this, [this] { setMenuOpen(false); });
    connect(toolbar_, &BrowserToolbar::menuToggleRequested, this, [this] { setMenuOpen(!isMenuOpen_); });

    modalHost_ = new BrowserModalHost(session_.sheets(), palette_, body_);
    toast_ = new NoticeToast(session_.notices(), sleeper, body_);
    externalPrompt_ = new ExternalAppPrompt(session_.prompts(), palette_, body_);
    formPrompt_ = new FormPromptHost(session_.prompts(), palette_, body_);
    for (BrowserAlertHost* alert :
         {static_cast<BrowserAlertHost*>(externalPrompt_), static_cast<BrowserAlertHost*>(formPrompt_)})
        connect(alert, &BrowserAlertHost::showingChanged, this, &BrowserPageView::stackLayers);
    stackLayers();

    showsSuggestions_ = session_.state().preferences.showsSuggestions;
    addressBar_->setShowsLocalSuggestions(showsSuggestions_);
    homeSearch_->setShowsLocalSuggestions(showsSuggestions_);
    dismissal_.registerModel(addressBar_, BrowserSuggestionDismissal::Field::AddressBar);
    dismissal_.registerModel(homeSearch_, BrowserSuggestionDismissal::Field::HomeSearch);

    connect(&session_, &BrowserSession::changed, this, &BrowserPageView::follow);
    connect(addressBar_, &AddressBarModel::changed, this, &BrowserPageView::placeOverlays);
    showsHomePage_ = !session_.showsHomePage();
    focusSerial_ = session_.state().focusRequest.serial;
    follow();
}

BrowserPageView::~BrowserPageView() {
    stopMonitoring();
    // The view is its page's.
    if (coveredView_ && coveredView_->parentWidget() == body_) {
        coveredView_->hide();
        coveredView_->setParent(nullptr);
    }
    // The parts report to the dismissal and use the models and the field
    // session, all members that go before QWidget deletes its children.
    delete body_;
}

void BrowserPageView::setMenuOpen(bool open) {
    if (open && session_.showsHomePage()) open = false;
    if (!open) menu_->setSubmenu(std::nullopt);
    if (isMenuOpen_ == open) return;
    isMenuOpen_ = open;
    toolbar_->setMenuOpen(open);
    placeOverlays();
}

void BrowserPageView::follow() {
    const bool home = session_.showsHomePage();
    if (home != showsHomePage_) {
        showsHomePage_ = home;
        // Hidden first, so the face going away takes its reported frames along
        // before the one coming in reports its own.
        QWidget* going = home ? face_ : landing_;
        keepKeyboardFrom(*going);
        going->hide();
        (home ? landing_ : face_)->show();
        if (home) setMenuOpen(false);
    }
    findBar_->setVisible(session_.state().find.isVisible);
    toolbar_->setFocusSerial(serialFor(session_, BrowserFocusRequest::Target::AddressBar));
    const bool showsSuggestions = session_.state().preferences.showsSuggestions;
    if (showsSuggestions != showsSuggestions_) {
        showsSuggestions_ = showsSuggestions;
        addressBar_->setShowsLocalSuggestions(showsSuggestions);
        homeSearch_->setShowsLocalSuggestions(showsSuggestions);
    }
    suggestions_->setEngineName(QString::fromStdString(session_.searchTemplate().engineName()));
    coverPreparedPage();
    placeOverlays();
}

void BrowserPageView::keepKeyboardFrom(QWidget& going) {
    // Qt would hand the keyboard to the next widget that takes it, or leave
    // it with a hidden field that then gets what is typed. The view keeps it:
    // its shortcuts work, and a field asked for or the page takes it next.
    // The window's own: it may not be the active one yet.
    const QWidget* focus = window()->focusWidget();
    if (focus && going.isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

bool BrowserPageView::takeAskedFocus() {
    const int serial = session_.state().focusRequest.serial;
    if (serial == focusSerial_) return false;
    focusSerial_ = serial;
    for (auto* field : body_->findChildren<BrowserTextField*>())
        if (field->takeAskedFocus()) return true;
    return false;
}

QWidget* BrowserPageView::coveredPageView() const {
    return coveredView_ && coveredView_->parentWidget() == body_ ? coveredView_.data() : nullptr;
}

void BrowserPageView::keepActivation() {
    // The engine's own view joining the one here (shown, or hidden as its
    // page starts to load) can make the window's native window anew, which
    // drops its activation: the user typing in this window keeps it, as when
    // the content area takes a page in.
    if (!window()->isActiveWindow()) return;
    QTimer::singleShot(0, this, [this] {
        if (!window()->isActiveWindow() && !QApplication::activeWindow()) window()->activateWindow();
    });
}

QRect BrowserPageView::contentPlace() const {
    // The face may not have been shown yet: its layout places the area now.
    face_->layout()->activate();
    return QRect(content_->mapTo(body_, QPoint(0, 0)), content_->size());
}

void BrowserPageView::coverPreparedPage() {
    const BrowserWebPage* page = session_.preparedPage();
    QWidget* wanted = page ? page->view() : nullptr;
    // Handed back when the page goes on to the content area (which took it
    // already then) or away; the page owns its view.
    if (coveredView_ && coveredView_ != wanted && coveredView_->parentWidget() == body_) {
        coveredView_->hide();
        coveredView_->setParent(nullptr);
    }
    coveredView_ = wanted;
    if (!wanted) return;
    // Taken in hidden first: a window readied for the engine's drawing may
    // get ready as it takes a child in.
    if (wanted->parentWidget() != body_) wanted->setParent(body_);
    wanted->setGeometry(contentPlace());
    wanted->lower();
    // Shown only in a window that composes the engine's drawing already.
    // Elsewhere Qt makes the native window anew when the engine's view joins
    // this one, and the keys the user types meanwhile are lost; the view
    // then waits hidden, as it did before it was made ahead.
    const QWindow* native = window()->windowHandle();
    if (!wanted->isHidden() || !native || native->surfaceType() == QSurface::RasterSurface) return;
    // As the content area does: the window the user is in stays active.
    QWidget* top = window();
    const bool wasActive = top->isActiveWindow();
    wanted->show();
    if (wasActive && !top->isActiveWindow()) top->activateWindow();
    // Its content process starts now, not at Return. Only here: in a window
    // not yet composing the engine's drawing, the engine's view joining it
    // would make the native window anew while the user types.
    if (BrowserWebPage* prepared = session_.preparedPage()) prepared->readyFirstLoad();
}

void BrowserPageView::placeBody() {
    const int inset = chrome_ == Chrome::Card ? int(BrowserMetrics::cardBorder) : 0;
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);
    body_->setGeometry(inner);
    face_->setGeometry(body_->rect());
    landing_->setGeometry(body_->rect());
    menuScrim_->setGeometry(body_->rect());
    if (auto* covered = coveredPageView()) covered->setGeometry(contentPlace());
    if (chrome_ == Chrome::Card) {
        // The page sits 1 point inside the border, its corners rounded to match.
        const qreal radius = BrowserMetrics::cardCornerRadius - BrowserMetrics::cardBorder;
        QPainterPath path;
        path.addRoundedRect(QRectF(body_->rect()), radius, radius);
        body_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void BrowserPageView::placeOverlays() {
    const auto& state = addressBar_->state();
    const auto omnibox = omniboxAnchor_.frameIn(*body_);
    const bool showsPanel = omnibox && state.isEditing && state.isSuggestionListOpen && !state.suggestions.empty() &&
                            !session_.showsHomePage();
    if (showsPanel) {
        suggestions_->placeUnder(*omnibox);
        suggestions_->raise();
    }
    suggestions_->setVisible(showsPanel);

    const auto button = menuAnchor_.frameIn(*body_);
    const bool showsMenu = isMenuOpen_ && button && !session_.showsHomePage();
    if (showsMenu) {
        menu_->placeUnder(*button);
        menuScrim_->raise();
        menu_->raise();
    }
    menuScrim_->setVisible(showsMenu);
    menu_->setVisible(showsMenu);
    // The hosts over the card stay above the floating panels.
    modalHost_->raise();
    toast_->raise();
    externalPrompt_->raise();
    formPrompt_->raise();
}

void BrowserPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (chrome_ == Chrome::Window) {
        painter.fillRect(rect(), palette_.chromeBackground.color());
        return;
    }
    const qreal radius = BrowserMetrics::cardCornerRadius;
    const qreal border = BrowserMetrics::cardBorder;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(card, palette_.chromeBackground.color());
    // The stroke lies inside the card's edge.
    const QRectF stroke = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(palette_.cardBorder.color(), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(stroke, radius - border / 2, radius - border / 2);
}

void BrowserPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBody();
    placeOverlays();
}

void BrowserPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A minimised window stays the session's visible one.
    if (event->spontaneous()) return;
    session_.setVisible(true);
    addressBar_->setShowsLocalSuggestions(showsSuggestions_);
    homeSearch_->setShowsLocalSuggestions(showsSuggestions_);
    dismissal_.registerModel(addressBar_, BrowserSuggestionDismissal::Field::AddressBar);
    dismissal_.registerModel(homeSearch_, BrowserSuggestionDismissal::Field::HomeSearch);
    startMonitoring();
    placeBody();
    placeOverlays();
}

void BrowserPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    session_.setVisible(false);
    stopMonitoring();
    addressBar_->endEditing();
    homeSearch_->endEditing();
}

void BrowserPageView::startMonitoring() {
    if (monitoring_) return;
    qApp->installEventFilter(this);
    monitoring_ = true;
}

void BrowserPageView::stopMonitoring() {
    if (!monitoring_) return;
    qApp->removeEventFilter(this);
    monitoring_ = false;
}

bool BrowserPageView::eventFilter(QObject* watched, QEvent* event) {
    if (!monitoring_ || !watched->isWidgetType()) return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Only events of this view's own window; another window's pass untouched.
    if (widget->window() != window()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // A key typed after the command that asked for a field, queued
            // before the field took the keyboard on its later turn, goes to
            // that field rather than to the widget that had it, which may be
            // going away.
            QWidget* before = QApplication::focusWidget();
            if (takeAskedFocus() && QApplication::focusWidget() != before) {
                QApplication::sendEvent(QApplication::focusWidget(), event);
                return true;
            }
            // Acted-on keys are swallowed here, so a key travelling up the parents
            // is never seen twice.
            if (handleKey(static_cast<QKeyEvent&>(*event))) return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF point = window()->mapFromGlobal(mouse->globalPosition());
            // The press goes on to its target either way; a second look at the same
            // press, as it travels to a parent, finds nothing left to end.
            if (dismissal_.mouseDown(point)) {
                if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                    field && field->window() == window())
                    field->clearFocus();
            }
            break;
        }
        case QEvent::WindowDeactivate:
            if (widget == window()) windowDeactivated();
            break;
        case QEvent::ChildAdded:
            if (widget == coveredPageView()) keepActivation();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (widget == omniboxAnchor_.anchor() || widget == menuAnchor_.anchor()) placeOverlays();
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserPageView::stackLayers() {
    // Bottom to top. Only the topmost layer shown stays enabled: Return and
    // Escape claimed beneath it as well would have two claimants, and Qt
    // fires neither.
    QWidget* const layers[] = {modalHost_, externalPrompt_, formPrompt_};
    bool covered = false;
    for (auto layer = std::rbegin(layers); layer != std::rend(layers); ++layer) {
        (*layer)->setEnabled(!covered);
        if (*layer != modalHost_ && static_cast<BrowserAlertHost*>(*layer)->isShowing()) covered = true;
    }
}

bool BrowserPageView::layerHoldsKeys() const {
    return modalHost_->keyHold().isHolding() || externalPrompt_->keyHold().isHolding() ||
           formPrompt_->keyHold().isHolding();
}

std::optional<BrowserFindCommand> BrowserPageView::findKey(int key, Qt::KeyboardModifiers modifiers) {
    const auto mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F && mods == Qt::ControlModifier) return BrowserFindCommand::Show;
    if (key == Qt::Key_G && mods == Qt::ControlModifier) return BrowserFindCommand::Next;
    if (key == Qt::Key_G && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return BrowserFindCommand::Previous;
    return std::nullopt;
}

bool BrowserPageView::handleKey(QKeyEvent& event) {
    // A sheet, confirmation or alert takes the keys itself.
    if (layerHoldsKeys()) return false;
    const auto modifiers = event.modifiers();
    const int key = event.key();
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The find keys work from anywhere in the window: the find field, the
    // address field, the page.
    if (const auto command = findKey(key, modifiers)) {
        session_.documentCommands().perform(*command);
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (!isMenuOpen_) return false;
        setMenuOpen(false);
        return true;
    }
    // With Shift down the bracket keys may arrive as braces.
    const bool next = (modifiers == ctrlShift && (key == Qt::Key_BracketRight || key == Qt::Key_BraceRight)) ||
                      (modifiers == Qt::ControlModifier && key == Qt::Key_Tab);
    const bool previous = (modifiers == ctrlShift && (key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft ||
                                                      key == Qt::Key_Backtab || key == Qt::Key_Tab));
    if (next) session_.selectNextTab();
    if (previous) session_.selectPreviousTab();
    return next || previous;
}

void BrowserPageView::windowDeactivated() {
    // Decided once activation has settled: a dialog of this window taking it
    // keeps the lists open.
    QTimer::singleShot(0, this, [this] {
        if (auto* active = QApplication::activeWindow(); active && active != window()) {
            for (auto* parent = active->parentWidget(); parent; parent = parent->parentWidget())
                if (parent->window() == window()) return;
        }
        dismissal_.windowDidResignKey();
    });
}

}  // namespace qiv
