#include "BrowserFeature/Views/Pages/BrowserSearchPage.h"

#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QHideEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <set>

namespace qiv {

namespace {

constexpr int maxColumnWidth = 760;

QLabel* text(const QString& content, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
             bool selectable = false) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* plainButton(const QString& title, QivColorToken colour, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                              .arg(colour.color().name(QColor::HexArgb)));
    return button;
}

// The summary's card: the window's chrome colour on a rounded rectangle.
class SummaryCard : public QWidget {
public:
    SummaryCard(const BrowserPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.chromeBackground.color());
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    const BrowserPalette& palette_;
};

}  // namespace

BrowserSearchPage::BrowserSearchPage(BrowserSearchModel& model, Open open, const BrowserPalette& palette,
                                     QWidget* parent)
    : QScrollArea(parent), model_(model), open_(std::move(open)), palette_(palette) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.contentBackground.color());
    setPalette(colours);
    viewport()->setAutoFillBackground(true);

    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* host = new QWidget(content);
    host->setMaximumWidth(maxColumnWidth);
    outer->addStretch(1);
    outer->addWidget(host, 100);
    outer->addStretch(1);
    column_ = new QVBoxLayout(host);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    qivTextStyle(*host, QivTypography::body);
    qivForeground(*host, palette.textPrimary);

    column_->addWidget(text(BrowserStrings::searchPageTitle(), QivTypography::pageTitle, palette.textPrimary, host));
    auto* row = new QHBoxLayout;
    query_ = new QLineEdit(host);
    query_->setPlaceholderText(BrowserStrings::searchPlaceholder());
    search_ = new QPushButton(host);
    search_->setDefault(true);
    search_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 4px 14px; }"
                       " QPushButton:disabled { background: %3; }")
            .arg(palette.accent.color().name(QColor::HexArgb), QivColors::Text::onPrimary.color().name(QColor::HexArgb),
                 palette.iconDisabled.color().name(QColor::HexArgb)));
    cancel_ = new QPushButton(BrowserStrings::cancel(), host);
    row->addWidget(query_, 1);
    row->addWidget(search_);
    row->addWidget(cancel_);
    column_->addLayout(row);
    const QString labels[3] = {
        BrowserStrings::searchConsentQuery(),
        BrowserStrings::searchConsentSuggestions(),
        BrowserStrings::searchConsentSummary(),
    };
    for (int i = 0; i < 3; ++i) {
        consent_[i] = new QCheckBox(labels[i], host);
        column_->addWidget(consent_[i], 0, Qt::AlignLeft);
    }
    aiNote_ = text(BrowserStrings::searchSummaryUnavailableNote(), QivTypography::body, palette.textSecondary, host);
    column_->addWidget(aiNote_);
    column_->addStretch();
    setWidget(content);

    connect(query_, &QLineEdit::textEdited, this, [this](const QString& typed) { model_.setInput(typed); });
    connect(query_, &QLineEdit::returnPressed, this, &BrowserSearchPage::submit);
    connect(search_, &QPushButton::clicked, this, &BrowserSearchPage::submit);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.stop(); });
    connect(consent_[0], &QCheckBox::clicked, this, [this](bool on) { model_.setSearchConsent(on); });
    connect(consent_[1], &QCheckBox::clicked, this, [this](bool on) { model_.setNetworkSuggestions(on); });
    connect(consent_[2], &QCheckBox::clicked, this, [this](bool on) { model_.setAIConsent(on); });
    connect(&model_, &BrowserSearchModel::changed, this, &BrowserSearchPage::refresh);
    connect(&model_, &QObject::destroyed, this, [this] {
        modelGone_ = true;
        setEnabled(false);
    });
    refresh();
}

BrowserSearchPage::Open BrowserSearchPage::openInNewTab(BrowserSession& session) {
    return [&session](const QUrl& url) { session.open(url, std::nullopt, BrowserOpenDisposition::NewTab); };
}

std::vector<int> BrowserSearchPage::citations(const BrowserSearchAnswer& answer, std::size_t itemCount) {
    std::set<int> distinct;
    for (const auto index : answer.sourceIndexes)
        if (index >= 1 && std::uint64_t(index) <= itemCount) distinct.insert(int(index));
    return {distinct.begin(), distinct.end()};
}

void BrowserSearchPage::submit() {
    BrowserSearchModel& model = model_;
    spawn([&model]() -> QCoro::Task<void> { co_await model.submit(); }, &model_);
}

void BrowserSearchPage::showPage(int page) {
    BrowserSearchModel& model = model_;
    // Another page of the results shown: the model keeps their query.
    spawn([&model, page]() -> QCoro::Task<void> { co_await model.showPage(page); }, &model_);
}

void BrowserSearchPage::hideEvent(QHideEvent* event) {
    // A spontaneous hide is the window going out of sight (minimised, another
    // desktop): the page is still there and its search runs on.
    if (!event->spontaneous() && !modelGone_) model_.stop();
    QScrollArea::hideEvent(event);
}

void BrowserSearchPage::refresh() {
    const auto& state = model_.state();
    if (query_->text() != state.input) query_->setText(state.input);
    search_->setText(state.loading ? BrowserStrings::searchSearching() : BrowserStrings::searchSubmit());
    search_->setEnabled(!state.loading);
    cancel_->setVisible(state.loading);
    consent_[0]->setChecked(state.searchConsent);
    consent_[1]->setChecked(state.networkSuggestions);
    consent_[2]->setChecked(state.aiConsent);
    consent_[2]->setEnabled(state.aiEnabled);
    aiNote_->setVisible(!state.aiEnabled);
    rebuildBelow();
}

void BrowserSearchPage::rebuildBelow() {
    // Made afresh from the model; the old part may be running its own click.
    if (below_) {
        below_->hide();
        below_->deleteLater();
    }
    auto* host = column_->parentWidget();
    below_ = new QWidget(host);
    auto* list = new QVBoxLayout(below_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    fillBelow(*list);
    // Filled before it is shown, so all of it shows at once.
    column_->insertWidget(column_->count() - 1, below_);
    below_->show();
}

void BrowserSearchPage::fillBelow(QVBoxLayout& list) {
    const auto& state = model_.state();

    for (const auto& suggestion : state.suggestions) {
        auto* button = plainButton(suggestion, palette_.textSecondary, below_);
        connect(button, &QPushButton::clicked, this, [this, suggestion] { model_.setInput(suggestion); });
        list.addWidget(button, 0, Qt::AlignLeft);
    }
    if (state.error) list.addWidget(text(*state.error, QivTypography::body, QivColors::Text::warningStrong, below_));
    if (!state.result) return;
    const BrowserSearchResult& result = *state.result;

    if (result.answer) {
        auto* card = new SummaryCard(palette_, below_);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(16, 16, 16, 16);
        inside->setSpacing(10);
        inside->addWidget(
            text(BrowserStrings::searchSummaryTitle(), QivTypography::cardTitle, palette_.textPrimary, card));
        inside->addWidget(text(QString::fromStdString(result.answer->text), QivTypography::body, palette_.textPrimary,
                               card, true));
        auto* markers = new QHBoxLayout;
        for (const int n : citations(*result.answer, result.items.size())) {
            auto* marker = new QPushButton(QStringLiteral("[%1]").arg(n), card);
            // The item as shown when the marker is pressed.
            connect(marker, &QPushButton::clicked, this, [this, n] {
                const auto& shown = model_.state().result;
                if (shown && std::size_t(n) <= shown->items.size()) open_(shown->items[std::size_t(n) - 1].url);
            });
            markers->addWidget(marker);
        }
        markers->addStretch();
        inside->addLayout(markers);
        inside->addWidget(
            text(BrowserStrings::searchSummaryDisclaimer(), QivTypography::caption, palette_.textPrimary, card));
        list.addWidget(card);
    } else if (state.aiConsent) {
        list.addWidget(text(result.aiStatus == "quota_exceeded" ? BrowserStrings::searchSummaryQuotaExceeded()
                                                                : BrowserStrings::searchSummaryUnavailable(),
                            QivTypography::body, palette_.textSecondary, below_));
    }
    if (result.items.empty())
        list.addWidget(text(BrowserStrings::searchNoResults(), QivTypography::body, palette_.textSecondary, below_));
    for (std::size_t k = 0; k < result.items.size(); ++k) {
        const BrowserSearchItem& item = result.items[k];
        auto* row = new QWidget(below_);
        auto* rowList = new QVBoxLayout(row);
        rowList->setContentsMargins(0, 10, 0, 10);
        rowList->setSpacing(6);
        auto* title = plainButton(QStringLiteral("%1. %2").arg(k + 1).arg(QString::fromStdString(item.title)),
                                  QivColors::Brand::primary, row);
        const QUrl url = item.url;
        connect(title, &QPushButton::clicked, this, [this, url] { open_(url); });
        rowList->addWidget(title, 0, Qt::AlignLeft);
        rowList->addWidget(text(url.host(), QivTypography::caption, palette_.textSecondary, row));
        rowList->addWidget(text(QString::fromStdString(item.snippet), QivTypography::body, palette_.textPrimary, row,
                                true));
        list.addWidget(row);
    }
    auto* pager = new QHBoxLayout;
    auto* previous = new QPushButton(BrowserStrings::searchPreviousPage(), below_);
    auto* next = new QPushButton(BrowserStrings::searchNextPage(), below_);
    previous->setEnabled(state.page != BrowserSearchModel::firstPage && !state.loading);
    next->setEnabled(result.hasMore && state.page != BrowserSearchModel::lastPage && !state.loading);
    connect(previous, &QPushButton::clicked, this, [this] { showPage(model_.state().page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(model_.state().page + 1); });
    pager->addWidget(previous);
    pager->addWidget(new QLabel(BrowserStrings::searchPageNumber().arg(state.page), below_));
    pager->addWidget(next);
    pager->addStretch();
    list.addLayout(pager);
}

}  // namespace qiv
