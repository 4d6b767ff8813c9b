#include "SettingsFeature/Views/About/LicensesView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

namespace qiv {

namespace {

constexpr int licensesListSpacing = 12;
constexpr int licensesGroupTop = 8;
constexpr int licensesCardRadius = 16;
constexpr int licensesRowSide = 18;
constexpr int licensesRowTextSpacing = 2;
constexpr int licensesSourceSpacing = 6;
constexpr int licensesMplTop = 4;
constexpr int licensesTitleSpacing = 4;
constexpr int licensesBlockSpacing = 8;
constexpr int licensesBlockPadding = 14;
constexpr int licensesBlockRadius = 12;

QString licensesQ(const std::string& text) { return QString::fromStdString(text); }

QLabel* licensesCaption(const QString& text, QWidget* parent) {
    QLabel* label = makeSettingsLabel(text, QivTypography::caption, QivColors::Text::tertiary, parent, true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A titled licence text on the page colour.
QWidget* licensesBlock(const QString& title, const std::string& text, const QString& name) {
    auto* block = new QWidget;
    block->setObjectName(name);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(licensesBlockSpacing);
    QLabel* heading = makeSettingsLabel(title, QivTypography::labelMedium, QivColors::Text::secondary, block);
    heading->setObjectName(QStringLiteral("licenseBlockTitle"));
    stack->addWidget(heading);
    auto* surface = new AboutSurface(QivColors::Background::page, licensesBlockRadius, block);
    auto* inner = new QVBoxLayout(surface);
    inner->setContentsMargins(licensesBlockPadding, licensesBlockPadding, licensesBlockPadding,
                              licensesBlockPadding);
    QLabel* body = makeAboutSelectableLabel(licensesQ(text), surface, true);
    body->setObjectName(QStringLiteral("licenseBlockText"));
    inner->addWidget(body);
    stack->addWidget(surface);
    return block;
}

}  // namespace

LicensesView::LicensesView(AboutModel& model, AboutModel::LicensesRoute route, QWidget* parent)
    : QWidget(parent), model_(model), route_(std::move(route)) {
    setObjectName(QStringLiteral("licensesView"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(padding, padding, padding, padding);
    frame->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new AboutBackLink(this);
    back->setObjectName(QStringLiteral("licensesBack"));
    QPointer<AboutModel> guarded(&model_);
    connect(back, &QAbstractButton::clicked, this, [guarded] {
        if (guarded) guarded->licensesBack();
    });
    header->addWidget(back);
    header->addStretch(1);
    frame->addLayout(header);
    frame->addSpacing(headerBottom);

    QWidget* content = nullptr;
    if (model_.catalogFailed()) {
        content = new PageStateView(PageStateView::Failed{SettingsStrings::licensesLoadFailed(), [guarded] {
                                        if (guarded) guarded->openLicenses();
                                    }},
                                    this);
        content->setObjectName(QStringLiteral("licensesFailed"));
    } else if (const auto& catalog = model_.catalog()) {
        if (route_.kind == AboutModel::LicensesRoute::Kind::List) {
            content = makeAboutScrollArea(makeList(*catalog), true, this);
        } else if (const OpenSourceComponent* component = catalog->component(route_.componentId)) {
            content = makeAboutScrollArea(makeDetail(*component), true, this);
        }
    }
    if (content) {
        frame->addWidget(content, 1);
    } else {
        frame->addStretch(1);
    }
}

QWidget* LicensesView::makeList(const OpenSourceCatalog& catalog) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("licensesList"));
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(licensesListSpacing);
    stack->addWidget(makeSettingsLabel(SettingsStrings::openSourceLicenses(), QivTypography::headline,
                                       QivColors::Text::primary, list));
    stack->addWidget(makeSettingsLabel(SettingsStrings::licensesIntro(), QivTypography::body,
                                       QivColors::Text::secondary, list, true));
    QLabel* group = makeSettingsLabel(SettingsStrings::licensesGroupTitle(int(catalog.components.size())),
                                      QivTypography::labelMedium, QivColors::Text::tertiary, list);
    group->setObjectName(QStringLiteral("licensesGroup"));
    group->setContentsMargins(0, licensesGroupTop, 0, 0);
    stack->addWidget(group);

    auto* card = new AboutSurface(QivColors::Background::page, licensesCardRadius, list);
    card->setObjectName(QStringLiteral("licensesCard"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<AboutModel> guarded(&model_);
    bool first = true;
    for (const OpenSourceComponent& component : catalog.components) {
        auto* row = new AboutRowButton(listRowHeight, !first, card);
        first = false;
        row->setObjectName(QStringLiteral("licenseRow"));
        row->setProperty("componentId", licensesQ(component.id));
        row->setAccessibleName(licensesQ(component.name) + QStringLiteral("，") + licensesQ(component.subtitle()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(licensesRowSide, 0, licensesRowSide, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(licensesRowTextSpacing);
        // Centred as a pair, not spread over the row's height.
        texts->addStretch(1);
        texts->addWidget(makeSettingsLabel(licensesQ(component.name), QivTypography::bodyMedium,
                                           QivColors::Text::primary, row));
        texts->addWidget(makeSettingsLabel(licensesQ(component.subtitle()), QivTypography::caption,
                                           QivColors::Text::tertiary, row));
        texts->addStretch(1);
        line->addLayout(texts);
        line->addStretch(1);
        line->addWidget(
            makeSettingsLabel(QStringLiteral("›"), QivTypography::cardTitle, QivColors::Text::tertiary, row));
        for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QAbstractButton::clicked, this, [guarded, id = component.id] {
            if (guarded) guarded->openLicense(id);
        });
        rows->addWidget(row);
    }
    stack->addWidget(card);

    auto* source = new QWidget(list);
    source->setObjectName(QStringLiteral("licensesSource"));
    auto* lines = new QVBoxLayout(source);
    lines->setContentsMargins(0, licensesGroupTop, 0, 0);
    lines->setSpacing(licensesSourceSpacing);
    lines->addWidget(licensesCaption(
        SettingsStrings::licensesSourceLabel() + SettingsStrings::licensesSourcePending(), source));
    const std::vector<std::string> sources = catalog.sourceLines();
    if (!sources.empty()) {
        QLabel* heading = licensesCaption(SettingsStrings::licensesMplHeading(), source);
        heading->setContentsMargins(0, licensesMplTop, 0, 0);
        lines->addWidget(heading);
        for (const std::string& entry : sources) lines->addWidget(licensesCaption(licensesQ(entry), source));
        lines->addWidget(licensesCaption(SettingsStrings::licensesUnmodified(), source));
    }
    stack->addWidget(source);
    stack->addStretch(1);
    return list;
}

QWidget* LicensesView::makeDetail(const OpenSourceComponent& component) {
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("licenseDetail"));
    auto* stack = new QVBoxLayout(detail);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(licensesListSpacing);

    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(licensesTitleSpacing);
    QLabel* name = makeSettingsLabel(licensesQ(component.name), QivTypography::pageTitle, QivColors::Text::primary,
                                     detail);
    name->setObjectName(QStringLiteral("licenseName"));
    titles->addWidget(name);
    titles->addWidget(makeSettingsLabel(licensesQ(component.subtitle()), QivTypography::caption,
                                        QivColors::Text::tertiary, detail));
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    auto* copy = new SettingsButton(SettingsStrings::licensesCopy(), SettingsButtonStyle::tint(34, 10), detail);
    copy->setObjectName(QStringLiteral("licenseCopy"));
    QPointer<AboutModel> guarded(&model_);
    connect(copy, &QAbstractButton::clicked, this, [guarded, text = copyText(component)] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
        if (guarded) guarded->showToast(SettingsStrings::copied());
    });
    titleRow->addWidget(copy, 0, Qt::AlignTop);
    stack->addLayout(titleRow);

    if (component.source) {
        QLabel* source = makeSettingsLabel(SettingsStrings::licensesSourceTitle() + QStringLiteral("：") +
                                               licensesQ(component.source->url) + QStringLiteral("（版本 ") +
                                               licensesQ(component.source->ref) + QStringLiteral("）"),
                                           QivTypography::caption, QivColors::Text::secondary, detail, true);
        source->setTextInteractionFlags(Qt::TextSelectableByMouse);
        source->setObjectName(QStringLiteral("licenseSource"));
        stack->addWidget(source);
    }
    int number = 0;
    for (const OpenSourceComponent::Text& section : component.sections) {
        stack->addWidget(licensesBlock(SettingsStrings::licensesSectionTitle(++number, licensesQ(section.title)),
                                       section.text, QStringLiteral("licenseSection")));
    }
    for (const OpenSourceComponent::Text& notice : component.notices) {
        stack->addWidget(licensesBlock(
            SettingsStrings::licensesNoticeTitle() + QStringLiteral(" · ") + licensesQ(notice.title), notice.text,
            QStringLiteral("licenseNotice")));
    }
    stack->addStretch(1);
    return detail;
}

QString LicensesView::copyText(const OpenSourceComponent& component) {
    QStringList parts;
    for (const auto* list : {&component.sections, &component.notices}) {
        for (const OpenSourceComponent::Text& entry : *list) {
            parts.push_back(licensesQ(entry.title) + QStringLiteral("\n\n") + licensesQ(entry.text));
        }
    }
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace qiv
