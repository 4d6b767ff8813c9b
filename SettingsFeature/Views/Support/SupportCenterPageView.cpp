#include "SettingsFeature/Views/Support/SupportCenterPageView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Support/SupportPageToast.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsRoundedBox.h"
#include "SettingsFeature/Views/Kit/SettingsScrollArea.h"
#include "SettingsFeature/Views/Support/SupportChatPanel.h"
#include "SettingsFeature/Views/Support/TicketsPanel.h"

#include <QtCore/QEvent>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <memory>
#include <optional>

namespace qiv {

namespace {

constexpr int supportPageHomeSpacing = 16;
constexpr int supportPageHeroPadding = 24;
constexpr double supportPageHeroRadius = 24;
constexpr int supportPageSearchHeight = 44;
constexpr double supportPageSearchRadius = 14;
constexpr double supportPageFAQRadius = 20;
constexpr int supportPageFAQSide = 20;
constexpr double supportPageUnavailableRadius = 24;

QString supportPageText(const std::string& text) {
    return QString::fromStdString(text);
}

// A symbol at a fixed size in a colour.
class SupportPageSymbol : public QWidget {
public:
    SupportPageSymbol(QString name, QivColorToken tint, int size) : name_(std::move(name)), tint_(tint), size_(size) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap symbol = QivSymbol::pixmap(name_, tint_, QSize(size_, size_), devicePixelRatioF());
        painter.drawPixmap(QRectF(rect()), symbol, QRectF(symbol.rect()));
    }

private:
    QString name_;
    QivColorToken tint_;
    int size_;
};

void supportPageClear(QWidget& holder) {
    for (QWidget* child : holder.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    QLayout* layout = holder.layout();
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
}

}  // namespace

SupportCenterPageView::SupportCenterPageView(SupportCenterModel& model, SupportChatModel& chat, bool stacked,
                                             Sleeper& sleeper, QWidget* parent)
    : QWidget(parent),
      model_(model),
      chat_(chat),
      stacked_(stacked),
      refresh_(
          *this, model_, [this] { return model_.appear(); }, [this] { rebuild(); }) {
    setObjectName(QStringLiteral("supportCenterPage"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    QPointer<SupportCenterModel> held(&model_);
    QPointer<SupportChatModel> heldChat(&chat_);
    // Only the shown toast is cleared, so the other one follows it.
    toast_ = QivToastOverlay::consuming(*this, sleeper, QivToastStyle::settings(), [held, heldChat] {
        if (held && heldChat) SupportPageToast::consume(*held, *heldChat);
    });
    connect(&model_, &SupportCenterModel::changed, this, [this] {
        followToast();
        refresh_.scheduleRebuild();
    });
    connect(&model_.faq(), &SupportFAQModel::changed, this, [this] { refresh_.scheduleRebuild(); });
    connect(&chat_, &SupportChatModel::changed, this, &SupportCenterPageView::followToast);
    followToast();
    build();
}

SupportCenterPageView::~SupportCenterPageView() {
    disconnect(&model_, nullptr, this, nullptr);
    disconnect(&model_.faq(), nullptr, this, nullptr);
    disconnect(&chat_, nullptr, this, nullptr);
    delete std::exchange(toast_, nullptr);
}

void SupportCenterPageView::followToast() {
    toast_->setText(SupportPageToast::current(model_, chat_));
}

void SupportCenterPageView::setStacked(bool stacked) {
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    build();
}

void SupportCenterPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_.shown(*event);
}

void SupportCenterPageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_.hidden(*event);
}

void SupportCenterPageView::rebuildNow() {
    refresh_.rebuildNow();
    if (auto* tickets = qobject_cast<TicketsPanel*>(tickets_.data())) tickets->rebuildNow();
    if (chatPanel_) chatPanel_->rebuildNow();
}

void SupportCenterPageView::build() {
    delete body_.data();
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("supportLeft"));
    auto* leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    home_ = new QWidget;
    home_->setObjectName(QStringLiteral("supportHome"));
    auto* homeStack = new QVBoxLayout(home_);
    homeStack->setContentsMargins(0, 0, 0, 0);
    homeStack->setSpacing(supportPageHomeSpacing);
    // The channel row is exactly as tall as its cards: their shadows fall on
    // the home column, in the spacing around the row.
    QivCardSurface::hostShadows(*home_);
    homeStack->addWidget(makeHero());
    channelsSlot_ = new QWidget;
    channelsSlot_->setObjectName(QStringLiteral("supportChannels"));
    channelsSlot_->setFixedHeight(channelRowHeight);
    auto* channelRow = new QHBoxLayout(channelsSlot_);
    channelRow->setContentsMargins(0, 0, 0, 0);
    channelRow->setSpacing(12);
    homeStack->addWidget(channelsSlot_);
    faqSlot_ = new QWidget;
    faqSlot_->setObjectName(QStringLiteral("supportFAQCard"));
    QivCardSurface::attach(*faqSlot_, supportPageFAQRadius);
    auto* faqStack = new QVBoxLayout(faqSlot_);
    faqStack->setContentsMargins(supportPageFAQSide, 0, supportPageFAQSide, 0);
    faqStack->setSpacing(0);
    homeStack->addWidget(faqSlot_, 1);
    leftStack->addWidget(home_);
    tickets_ = makeTicketsPanel();
    leftStack->addWidget(tickets_);

    chatColumn_ = new QWidget;
    chatColumn_->setObjectName(QStringLiteral("supportChatColumn"));
    auto* chatStack = new QVBoxLayout(chatColumn_);
    chatStack->setContentsMargins(0, 0, 0, 0);
    chatPanel_ = nullptr;
    unavailable_ = nullptr;

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("supportBody"));
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    if (stacked_) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(int(SettingsMetrics::columnSpacing));
        left->setMinimumHeight(stackedLeftMinimumHeight);
        chatColumn_->setFixedHeight(stackedChatHeight);
        stack->addWidget(left);
        stack->addWidget(chatColumn_);
        outer->addWidget(makeSettingsScrollArea(column));
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(int(SettingsMetrics::columnSpacing));
        chatColumn_->setFixedWidth(chatWidth);
        row->addWidget(left, 1);
        row->addWidget(chatColumn_);
        outer->addLayout(row);
    }
    body_ = body;
    body->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(body);
    refresh_.rebuild();
    body->show();
}

void SupportCenterPageView::rebuild() {
    if (!body_) return;
    // A control that held the keyboard and goes with this rebuild (an FAQ
    // row, or the column that is hidden) hands it to its successor in the
    // page, not to the window's next field.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const bool focusInside = focused && isAncestorOf(focused);
    const QString focusName = focusInside ? focused->objectName() : QString();
    const QString focusParent =
        focusInside && focused->parentWidget() ? focused->parentWidget()->objectName() : QString();
    const bool home = model_.panel().kind == SupportCenterModel::Panel::Kind::Home;
    home_->setVisible(home);
    tickets_->setVisible(!home);
    if (auto* subtitle = qobject_cast<QLabel*>(subtitle_.data())) subtitle->setText(model_.greetingSubtitle());
    if (search_) search_->setText(model_.faq().query());

    supportPageClear(*channelsSlot_);
    makeChannels();

    // The list is made anew: the same list opens where the old one stood.
    SupportFAQModel& faq = model_.faq();
    const QString faqShows = faq.query().trimmed() + (faq.showsAll() ? QStringLiteral("\n*") : QString());
    int faqTop = 0;
    // The entry whose toggle has the keyboard (a press of it led here), and
    // where it stood in the view: it stands there again, whatever opened or
    // closed above it.
    QString anchorRow;
    int anchorTop = 0;
    if (auto* old = faqSlot_->findChild<QScrollArea*>(QStringLiteral("supportFAQList"));
        old && old->property("shows").toString() == faqShows) {
        faqTop = old->verticalScrollBar()->value();
        if (focusInside && focusParent.startsWith(QStringLiteral("faqRow-")) && old->isAncestorOf(focused)) {
            anchorRow = focusParent;
            anchorTop = focused->parentWidget()->mapTo(old->viewport(), QPoint()).y();
        }
    }
    supportPageClear(*faqSlot_);
    auto* header = new QWidget;
    header->setFixedHeight(30 + 16);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 16, 0, 0);
    headerRow->addWidget(
        makeSettingsLabel(SettingsStrings::faqTitle(), QivTypography::cardTitle, QivColors::Text::primary), 0,
        Qt::AlignTop);
    headerRow->addStretch(1);
    if (faq.canShowAll() || faq.showsAll()) {
        auto* toggle =
            new SettingsButton(faq.showsAll() ? SettingsStrings::faqCollapse() : SettingsStrings::faqShowAll(),
                               SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
        toggle->setObjectName(QStringLiteral("supportFAQToggleAll"));
        QPointer<SupportFAQModel> model(&faq);
        connect(toggle, &QAbstractButton::clicked, this, [model] {
            if (model) model->toggleShowAll();
        });
        headerRow->addWidget(toggle, 0, Qt::AlignTop);
    }
    faqSlot_->layout()->addWidget(header);
    QWidget* faqContent = makeFAQContent();
    static_cast<QVBoxLayout*>(faqSlot_->layout())->addWidget(faqContent, 1);
    // Laid out now rather than on the next turn: the rows in sight are made
    // at once, for the keyboard to come back to below.
    if (faqSlot_->isVisible()) {
        faqContent->show();
        faqSlot_->layout()->activate();
        if (auto* rows = faqContent->findChild<QivMeasuredRowsInSight*>()) rows->parentWidget()->layout()->activate();
    }
    if (auto* list = faqSlot_->findChild<QScrollArea*>(QStringLiteral("supportFAQList"))) {
        list->setProperty("shows", faqShows);
        auto* rows = list->findChild<QivMeasuredRowsInSight*>();
        if (rows && !anchorRow.isEmpty()) {
            const std::vector<OperationsContent> shown = faq.visible();
            const auto found = std::find_if(shown.begin(), shown.end(), [&](const OperationsContent& entry) {
                return QStringLiteral("faqRow-") + supportPageText(entry.id) == anchorRow;
            });
            if (found != shown.end()) {
                const int index = int(found - shown.begin());
                faqTop = rows->mapTo(list->widget(), rows->rowRect(index).topLeft()).y() - anchorTop;
            }
        }
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(std::min(faqTop, bar->maximum()));
        if (rows) rows->place();
        // Again as the new list is laid out further down, if it was not yet.
        if (faqTop > bar->maximum()) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(bar, &QScrollBar::rangeChanged, bar, [bar, faqTop, once](int, int maximum) {
                bar->setValue(std::min(faqTop, maximum));
                if (maximum >= faqTop) QObject::disconnect(*once);
            });
        }
    }

    if (model_.chatEnabled()) {
        delete unavailable_.data();
        if (!chatPanel_) {
            chatPanel_ = new SupportChatPanel(chat_, faq.suggestions());
            chatColumn_->layout()->addWidget(chatPanel_);
        } else {
            chatPanel_->setSuggestions(faq.suggestions());
        }
    } else {
        delete chatPanel_.data();
        delete unavailable_.data();
        unavailable_ = makeUnavailable();
        chatColumn_->layout()->addWidget(unavailable_);
    }
    if (toast_->view()) toast_->view()->raise();
    if (focusInside && (!focused || !focused->isVisible() || QApplication::focusWidget() != focused)) {
        QWidget* next = home ? home_.data() : tickets_.data();
        // The new controls are shown on the next turn of the loop; the focus waits for them.
        QWidget* column = next;
        for (QWidget* candidate : findChildren<QWidget*>(focusName)) {
            if (!focusName.isEmpty() && column->isAncestorOf(candidate) && candidate->parentWidget() &&
                candidate->parentWidget()->objectName() == focusParent) {
                next = candidate;
                break;
            }
        }
        next->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* SupportCenterPageView::makeTicketsPanel() {
    return new TicketsPanel(model_, model_.tickets());
}

QWidget* SupportCenterPageView::makeHero() {
    auto* hero = new SettingsRoundedBox(supportPageHeroRadius, QivColors::Background::card);
    hero->setObjectName(QStringLiteral("supportHero"));
    hero->setGradient(QivGradients::primaryVivid().linearGradient());
    QivCardSurface::attachShadow(*hero, supportPageHeroRadius, QivShadows::blueSoft());
    auto* stack = new QVBoxLayout(hero);
    stack->setContentsMargins(supportPageHeroPadding, supportPageHeroPadding, supportPageHeroPadding,
                              supportPageHeroPadding);
    stack->setSpacing(4);
    QLabel* greeting =
        makeSettingsLabel(SettingsStrings::supportGreeting(), QivTypography::headline, QivColors::Text::onPrimary);
    greeting->setObjectName(QStringLiteral("supportGreeting"));
    stack->addWidget(greeting);
    QLabel* subtitle =
        makeSettingsLabel(model_.greetingSubtitle(), QivTypography::caption, QivColors::Text::onPrimary, nullptr, true);
    subtitle->setObjectName(QStringLiteral("supportGreetingSubtitle"));
    subtitle_ = subtitle;
    stack->addWidget(subtitle);
    stack->addSpacing(16 - stack->spacing());
    auto* searchBox = new SettingsRoundedBox(supportPageSearchRadius, QivColors::Background::card);
    searchBox->setObjectName(QStringLiteral("supportSearchBox"));
    searchBox->setFixedHeight(supportPageSearchHeight);
    auto* row = new QHBoxLayout(searchBox);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(new SupportPageSymbol(QStringLiteral("magnifyingglass"), QivColors::Icon::tertiary, 14));
    QPointer<SupportFAQModel> model(&model_.faq());
    search_ = new PlaceholderTextField(SettingsStrings::supportSearchPlaceholder(), QivTypography::body,
                                       [model](const QString& text) {
                                           if (model) model->setQuery(text);
                                       });
    search_->setObjectName(QStringLiteral("supportSearch"));
    search_->setText(model->query());
    row->addWidget(search_, 1);
    stack->addWidget(searchBox);
    return hero;
}

QWidget* SupportCenterPageView::makeChannels() {
    // Into the row's own slot, so the cards share its width equally.
    auto* line = static_cast<QHBoxLayout*>(channelsSlot_->layout());
    QPointer<SupportCenterModel> model(&model_);
    auto* tickets = new ChannelCard(QStringLiteral("square.and.pencil"), true, QivColors::Background::brandTint,
                                    QivColors::Icon::brand, SettingsStrings::channelTickets(),
                                    SettingsStrings::channelTicketsSubtitle(), true, [this, model] {
                                        refresh_.run([model]() -> QCoro::Task<void> {
                                            if (model) co_await model->openTickets();
                                        });
                                    });
    tickets->setObjectName(QStringLiteral("supportChannel-tickets"));
    line->addWidget(tickets, 1);
    if (const auto email = model_.supportEmail()) {
        auto* card = new ChannelCard(QStringLiteral("envelope"), false, QivColors::Background::successTint,
                                     QivColors::Icon::success, SettingsStrings::channelEmail(), *email, false, [model] {
                                         if (model) model->openEmail();
                                     });
        card->setObjectName(QStringLiteral("supportChannel-email"));
        line->addWidget(card, 1);
    }
    if (model_.helpCenterURL()) {
        auto* card = new ChannelCard(QStringLiteral("info.circle"),  // stands in for the question mark
                                     false, QivColors::Background::brandTint, QivColors::Icon::brand,
                                     SettingsStrings::channelHelpCenter(), SettingsStrings::channelHelpCenterSubtitle(),
                                     false, [model] {
                                         if (model) model->openHelpCenter();
                                     });
        card->setObjectName(QStringLiteral("supportChannel-help"));
        line->addWidget(card, 1);
    }
    return channelsSlot_;
}

QWidget* SupportCenterPageView::makeFAQContent() {
    using Kind = LoadState::Kind;
    SupportFAQModel& faq = model_.faq();
    const LoadState& state = faq.loadState();
    const bool none = faq.items().empty();
    QPointer<SupportFAQModel> model(&faq);
    if (state.kind() == Kind::Idle || (state.kind() == Kind::Loading && none)) {
        auto* loading = new PageStateView(PageStateView::Loading{});
        loading->setObjectName(QStringLiteral("supportFAQState"));
        return loading;
    }
    if (state.kind() == Kind::Failed && none) {
        auto* failed = new QWidget;
        failed->setObjectName(QStringLiteral("supportFAQFailed"));
        auto* stack = new QVBoxLayout(failed);
        stack->setSpacing(10);
        stack->addStretch(1);
        QLabel* message = makeSettingsLabel(state.text(), QivTypography::body, QivColors::Text::secondary);
        message->setObjectName(QStringLiteral("supportFAQFailure"));
        stack->addWidget(message, 0, Qt::AlignHCenter);
        auto* retry = new SettingsButton(SettingsStrings::retry(), SettingsButtonStyle::tint(34, 10));
        retry->setObjectName(QStringLiteral("supportFAQRetry"));
        connect(retry, &QAbstractButton::clicked, this, [this, model] {
            refresh_.run([model]() -> QCoro::Task<void> {
                if (model) co_await model->load();
            });
        });
        stack->addWidget(retry, 0, Qt::AlignHCenter);
        stack->addStretch(1);
        return failed;
    }
    const std::vector<OperationsContent> visible = faq.visible();
    if (visible.empty()) {
        auto* empty = new PageStateView(
            PageStateView::Empty{faq.isSearching() ? SettingsStrings::faqNoMatch() : SettingsStrings::faqEmpty()});
        empty->setObjectName(QStringLiteral("supportFAQState"));
        return empty;
    }
    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 8);
    stack->setSpacing(0);
    // However many entries the server sends, only the rows in sight are made:
    // a closed row is as high as its toggle, the open one is measured.
    const std::optional<std::string> expanded = faq.expanded();
    const auto entries = std::make_shared<const std::vector<OperationsContent>>(visible);
    auto* rows = new QivMeasuredRowsInSight(
        int(entries->size()), FAQRow::toggleHeight,
        [entries, expanded, model](int index, QWidget* parent) -> QWidget* {
            const OperationsContent& entry = (*entries)[std::size_t(index)];
            const std::string id = entry.id;
            auto* row = new FAQRow(entry, expanded == id, [model, id] {
                if (model) model->toggle(id);
            }, parent);
            row->setObjectName(QStringLiteral("faqRow-") + supportPageText(id));
            return row;
        },
        [entries, expanded](int index, int) -> std::optional<int> {
            if (expanded == (*entries)[std::size_t(index)].id) return std::nullopt;
            return FAQRow::toggleHeight;
        });
    rows->setObjectName(QStringLiteral("supportFAQRows"));
    rows->setFocusOf([](QWidget& row) -> QWidget* { return static_cast<FAQRow&>(row).toggleButton(); });
    stack->addWidget(rows);
    if (faq.canLoadMore()) {
        auto* more = new SettingsButton(SettingsStrings::loadMore(),
                                        SettingsButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium));
        more->setObjectName(QStringLiteral("supportFAQLoadMore"));
        connect(more, &QAbstractButton::clicked, this, [this, model] {
            refresh_.run([model]() -> QCoro::Task<void> {
                if (model) co_await model->loadMore();
            });
        });
        stack->addSpacing(10);
        stack->addWidget(more, 0, Qt::AlignHCenter);
        stack->addSpacing(10);
    }
    stack->addStretch(1);
    QScrollArea* area = makeSettingsScrollArea(list);
    area->setObjectName(QStringLiteral("supportFAQList"));
    return area;
}

QWidget* SupportCenterPageView::makeUnavailable() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("supportChatUnavailable"));
    QivCardSurface::attach(*card, supportPageUnavailableRadius);
    auto* stack = new QVBoxLayout(card);
    stack->setSpacing(14);
    stack->addStretch(1);
    stack->addWidget(new SupportPageSymbol(QStringLiteral("bubble.left.and.exclamationmark.bubble.right"),
                                           QivColors::Icon::tertiary, 30),
                     0, Qt::AlignHCenter);
    stack->addWidget(
        makeSettingsLabel(SettingsStrings::chatDisabledTitle(), QivTypography::cardTitle, QivColors::Text::primary), 0,
        Qt::AlignHCenter);
    stack->addWidget(
        makeSettingsLabel(SettingsStrings::chatDisabledBody(), QivTypography::caption, QivColors::Text::tertiary), 0,
        Qt::AlignHCenter);
    QPointer<SupportCenterModel> model(&model_);
    auto* tickets = new SettingsButton(SettingsStrings::channelTickets(), SettingsButtonStyle::tint(34, 10));
    tickets->setObjectName(QStringLiteral("supportUnavailableTickets"));
    connect(tickets, &QAbstractButton::clicked, this, [this, model] {
        refresh_.run([model]() -> QCoro::Task<void> {
            if (model) co_await model->openTickets();
        });
    });
    stack->addWidget(tickets, 0, Qt::AlignHCenter);
    if (model_.supportEmail()) {
        auto* email = new SettingsButton(SettingsStrings::channelEmail(), SettingsButtonStyle::tint(34, 10));
        email->setObjectName(QStringLiteral("supportUnavailableEmail"));
        connect(email, &QAbstractButton::clicked, this, [model] {
            if (model) model->openEmail();
        });
        stack->addWidget(email, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    return card;
}

}  // namespace qiv
