#include "SettingsFeature/Support/SupportFAQModel.h"

#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/ServiceCenterUseCase.h"
#include "SettingsFeature/Support/SupportListPaging.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

namespace qiv {
namespace {

// A page with each entry's title and answer cut to what a row reads of them.
QCoro::Task<OperationsContentPage> supportFAQPage(std::shared_ptr<const ServiceCenterUseCase> useCase,
                                                  std::string cursor) {
    OperationsContentPage page = co_await useCase->load(OperationsContentKind::Faqs, std::move(cursor));
    const auto keep = [](std::string& text, const TextBound& bound) {
        const std::string_view kept = boundedTextSource(text, bound);
        if (kept.size() < text.size()) text = std::string(kept);
    };
    for (OperationsContent& faq : page.items) {
        keep(faq.title, SupportFAQModel::titleBound);
        keep(faq.body, SupportFAQModel::answerBound);
    }
    co_return page;
}

}  // namespace

SupportFAQModel::SupportFAQModel(SettingsServices services, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      services_(std::move(services)),
      loader_(state_, &State::list, generation_, loaderRules()) {}

SupportFAQModel::~SupportFAQModel() = default;

SupportFAQModel::Loader::Rules SupportFAQModel::loaderRules() {
    auto rules = SupportListPaging::rules<Loader::Rules>(
        [useCase = services_.serviceCenter](std::string cursor) { return supportFAQPage(useCase, std::move(cursor)); },
        SettingsStrings::faqLoadFailed(), [this](QString text) { showToast_(std::move(text)); });
    // The first page's failure reads the same whatever the server said.
    rules.firstFailed = [](const std::exception_ptr& error) -> std::optional<QString> {
        if (OperationsFailure::isQuiet(error)) return std::nullopt;
        return SettingsStrings::faqLoadFailed();
    };
    return rules;
}

bool SupportFAQModel::isSearching() const {
    return !query().trimmed().isEmpty();
}

std::vector<OperationsContent> SupportFAQModel::filtered() const {
    if (!isSearching()) return items();
    const QString needle = query().trimmed();
    std::vector<OperationsContent> found;
    for (const OperationsContent& faq : items()) {
        if (QString::fromStdString(faq.title).contains(needle, Qt::CaseInsensitive) ||
            QString::fromStdString(faq.body).contains(needle, Qt::CaseInsensitive)) {
            found.push_back(faq);
        }
    }
    return found;
}

std::vector<OperationsContent> SupportFAQModel::visible() const {
    std::vector<OperationsContent> shown = filtered();
    if (!showsAll() && !isSearching() && shown.size() > previewCount) shown.resize(previewCount);
    return shown;
}

bool SupportFAQModel::canShowAll() const {
    if (showsAll() || isSearching()) return false;
    return items().size() > previewCount || !cursor().empty();
}

bool SupportFAQModel::canLoadMore() const {
    return showsAll() && !isSearching() && !cursor().empty();
}

std::vector<OperationsContent> SupportFAQModel::suggestions() const {
    const std::size_t count = std::min(items().size(), suggestionCount);
    return {items().begin(), items().begin() + static_cast<std::ptrdiff_t>(count)};
}

QCoro::Task<void> SupportFAQModel::load() {
    co_await loader_.loadFirst();
}

QCoro::Task<void> SupportFAQModel::loadMore() {
    co_await loader_.loadMore();
}

void SupportFAQModel::setQuery(QString query) {
    state_.mutate([&](State& s) { s.query = std::move(query); });
}

void SupportFAQModel::toggleShowAll() {
    state_.mutate([](State& s) { s.showsAll = !s.showsAll; });
}

void SupportFAQModel::toggle(const std::string& id) {
    state_.mutate([&](State& s) {
        if (s.expanded == id) {
            s.expanded.reset();
        } else {
            s.expanded = id;
        }
    });
}

void SupportFAQModel::reset() {
    generation_.advance();
    state_.mutate([](State& s) {
        PagedList list = std::move(s.list);
        list.restart();
        s = State{.list = std::move(list)};
    });
}

}  // namespace qiv
