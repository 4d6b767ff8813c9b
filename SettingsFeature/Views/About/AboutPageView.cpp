#include "SettingsFeature/Views/About/AboutPageView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/About/LicensesView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/StatusText.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>

namespace qiv {

namespace {

constexpr int aboutLogoTop = 40;
constexpr int aboutTitleTop = 10;
constexpr int aboutVersionTop = 10;
constexpr int aboutUpdateTop = 14;
constexpr int aboutUpdateSpacing = 10;
constexpr int aboutCardTop = 10;
constexpr int aboutRowCardRadius = 16;
constexpr int aboutRowSide = 18;
constexpr int aboutRowSpacing = 8;
constexpr int aboutRowMinimumGap = 12;
constexpr int aboutRightsTop = 8;
constexpr int aboutRightsBottom = 24;
constexpr int aboutSpinnerGap = 6;
constexpr int aboutSpinnerWidth = 16;

}  // namespace

AboutPageView::AboutPageView(AboutModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("aboutPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("aboutCard"));
    QivCardSurface::attach(*card_, cardRadius);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(0);
    outer->addWidget(card_);
    follow();
    connect(&model_, &AboutModel::changed, this, &AboutPageView::follow);
}

AboutPageView::~AboutPageView() { appear_.cancel(); }

std::vector<AboutPageView::Row> AboutPageView::listRows() const {
    QPointer<AboutModel> model(&model_);
    const auto call = [model](void (AboutModel::*operation)()) {
        return [model, operation] {
            if (model) (model.data()->*operation)();
        };
    };
    std::vector<Row> rows;
    if (const auto summary = model_.releaseNotesSummary()) {
        rows.push_back({SettingsStrings::releaseNotes(), summary, false, call(&AboutModel::openReleaseNotes)});
    }
    if (model_.termsURL()) {
        rows.push_back({SettingsStrings::termsOfService(), std::nullopt, false, call(&AboutModel::openTerms)});
    }
    if (model_.privacyURL()) {
        rows.push_back({SettingsStrings::privacyPolicy(), std::nullopt, false, call(&AboutModel::openPrivacy)});
    }
    rows.push_back({SettingsStrings::openSourceLicenses(), std::nullopt, false, call(&AboutModel::openLicenses)});
    if (const auto host = model_.websiteHost(); host && model_.websiteURL()) {
        rows.push_back({SettingsStrings::officialWebsite(), host, true, call(&AboutModel::openWebsite)});
    }
    rows.push_back({SettingsStrings::uploadDiagnostics(), SettingsStrings::uploadDiagnosticsValue(), false,
                    call(&AboutModel::requestDiagnostics)});
    return rows;
}

AboutPageView::Shown AboutPageView::shown() const {
    Shown now{model_.status(), model_.licenses(), model_.catalog().has_value(), model_.catalogFailed(),
              model_.copyright(), {}};
    for (const Row& row : listRows()) now.rows.emplace_back(row.title, row.value);
    return now;
}

void AboutPageView::follow() {
    Shown now = shown();
    if (shown_ == now) return;
    shown_ = std::move(now);
    if (content_) {
        // A button of the old content may be the one being pressed: it goes on the next turn.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    if (const auto& route = model_.licenses()) {
        content_ = new LicensesView(model_, *route, card_);
    } else {
        content_ = makeMainColumn();
    }
    cardLayout_->addWidget(content_);
    content_->show();
}

QWidget* AboutPageView::makeMainColumn() {
    auto* column = new QWidget(card_);
    column->setObjectName(QStringLiteral("aboutMain"));
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutContent"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addSpacing(aboutLogoTop);
    auto* logo = new QivBrandLogo(SettingsMetrics::aboutIconSize, content);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    stack->addWidget(logo, 0, Qt::AlignHCenter);
    stack->addSpacing(aboutTitleTop);
    QLabel* name =
        makeSettingsLabel(SettingsStrings::appName(), QivTypography::headline, QivColors::Text::primary, content);
    name->setObjectName(QStringLiteral("aboutName"));
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addSpacing(aboutVersionTop);
    QLabel* version =
        makeSettingsLabel(model_.versionLine(), QivTypography::caption, QivColors::Text::tertiary, content);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(version, 0, Qt::AlignHCenter);
    stack->addSpacing(aboutUpdateTop);

    auto* update = new QWidget(content);
    update->setObjectName(QStringLiteral("aboutUpdateRow"));
    update->setFixedHeight(updateRowHeight);
    auto* updateLine = new QHBoxLayout(update);
    updateLine->setContentsMargins(0, 0, 0, 0);
    updateLine->setSpacing(aboutUpdateSpacing);
    auto* check = new SettingsButton(SettingsStrings::checkUpdate(), SettingsButtonStyle::tint(36, 18), update);
    check->setObjectName(QStringLiteral("aboutCheckUpdate"));
    check->setEnabled(model_.status().kind() != AboutModel::UpdateStatus::Kind::Checking);
    connect(check, &QAbstractButton::clicked, this, &AboutPageView::check);
    updateLine->addWidget(check, 0, Qt::AlignVCenter);
    updateLine->addWidget(makeStatus(update), 0, Qt::AlignVCenter);
    stack->addWidget(update, 0, Qt::AlignHCenter);
    stack->addSpacing(aboutCardTop);

    auto* rowCard = new AboutSurface(QivColors::Background::page, aboutRowCardRadius, content);
    rowCard->setObjectName(QStringLiteral("aboutRows"));
    rowCard->setFixedWidth(rowCardWidth);
    auto* rows = new QVBoxLayout(rowCard);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool first = true;
    for (const Row& entry : listRows()) {
        auto* row = new AboutRowButton(rowHeight, !first, rowCard);
        first = false;
        row->setObjectName(QStringLiteral("aboutRow"));
        row->setAccessibleName(entry.value ? entry.title + QStringLiteral("，") + *entry.value : entry.title);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(aboutRowSide, 0, aboutRowSide, 0);
        line->setSpacing(aboutRowSpacing);
        QLabel* title =
            makeSettingsLabel(entry.title, QivTypography::bodyMedium, QivColors::Text::primary, row);
        title->setObjectName(QStringLiteral("aboutRowTitle"));
        line->addWidget(title);
        line->addSpacing(aboutRowMinimumGap);
        line->addStretch(1);
        const QivColorToken colour = entry.valueIsLink ? QivColors::Brand::focus : QivColors::Text::tertiary;
        if (entry.value) {
            QLabel* value = makeSettingsLabel(*entry.value, QivTypography::caption, colour, row);
            value->setObjectName(QStringLiteral("aboutRowValue"));
            line->addWidget(value);
        }
        line->addWidget(makeSettingsLabel(QStringLiteral("›"),
                                          entry.value ? QivTypography::caption : QivTypography::cardTitle, colour,
                                          row));
        for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QAbstractButton::clicked, this, [action = entry.action] { action(); });
        rows->addWidget(row);
    }
    stack->addWidget(rowCard, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    outer->addWidget(makeAboutScrollArea(content, false, column), 1);
    outer->addSpacing(aboutRightsTop);
    QLabel* rights =
        makeSettingsLabel(model_.copyright(), QivTypography::micro, QivColors::Text::tertiary, column);
    rights->setObjectName(QStringLiteral("aboutRights"));
    outer->addWidget(rights, 0, Qt::AlignHCenter);
    outer->addSpacing(aboutRightsBottom);
    return column;
}

QWidget* AboutPageView::makeStatus(QWidget* parent) {
    const AboutModel::UpdateStatus& status = model_.status();
    QWidget* shown = nullptr;
    switch (status.kind()) {
        case AboutModel::UpdateStatus::Kind::Checking: {
            shown = new QWidget(parent);
            auto* line = new QHBoxLayout(shown);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(aboutSpinnerGap);
            auto* spinner = new QProgressBar(shown);
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(aboutSpinnerWidth * 3, aboutSpinnerWidth / 4);
            spinner->setObjectName(QStringLiteral("aboutStatusSpinner"));
            line->addWidget(spinner, 0, Qt::AlignVCenter);
            auto* text = new StatusText(status.text(), QivColors::Text::tertiary, shown);
            text->setObjectName(QStringLiteral("aboutStatusText"));
            line->addWidget(text, 0, Qt::AlignVCenter);
            break;
        }
        case AboutModel::UpdateStatus::Kind::Latest:
            shown = new StatusText(QStringLiteral("✓ ") + status.text(), QivColors::Text::success, parent);
            break;
        case AboutModel::UpdateStatus::Kind::Uncomparable:
            shown = new StatusText(status.text(), QivColors::Text::tertiary, parent);
            break;
        case AboutModel::UpdateStatus::Kind::Failed:
        case AboutModel::UpdateStatus::Kind::Available: {
            const QivColorToken colour = status.kind() == AboutModel::UpdateStatus::Kind::Failed
                                             ? QivColors::Text::danger
                                             : QivColors::Text::brand;
            auto* link = new SettingsButton(status.text(),
                                            SettingsButtonStyle::link(colour, QivTypography::labelMedium), parent);
            connect(link, &QAbstractButton::clicked, this, &AboutPageView::check);
            shown = link;
            break;
        }
    }
    shown->setObjectName(shown->objectName().isEmpty() ? QStringLiteral("aboutStatus") : shown->objectName());
    shown->setProperty("statusKind", int(status.kind()));
    return shown;
}

void AboutPageView::check() {
    QPointer<AboutModel> model(&model_);
    // Not the page's: the check goes on when the page goes.
    spawn(
        [model]() -> QCoro::Task<void> {
            if (model) co_await model->checkUpdate();
        },
        &model_);
}

void AboutPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appear_.cancel();
    QPointer<AboutModel> model(&model_);
    appear_ = spawn(
        [model]() -> QCoro::Task<void> {
            if (model) co_await model->appear();
        },
        this);
}

}  // namespace qiv
