#include "SettingsFeature/About/OpenSourceCatalog.h"

#include <QtCore/QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qiv {
namespace {

using nlohmann::json;

// A missing value or one that is not an array of objects resolves to no
// texts; otherwise every element must name a text that exists.
std::vector<OpenSourceComponent::Text> openSourceResolve(const json& component, const char* key, const json& texts) {
    std::vector<OpenSourceComponent::Text> resolved;
    const auto found = component.find(key);
    if (found == component.end() || !found->is_array()) return resolved;
    if (!std::all_of(found->begin(), found->end(), [](const json& element) { return element.is_object(); })) {
        return resolved;
    }
    for (const json& reference : *found) {
        const auto title = reference.find("title");
        const auto textKey = reference.find("text");
        if (title == reference.end() || !title->is_string() || textKey == reference.end() || !textKey->is_string()) {
            throw OpenSourceCatalog::LoadError::malformed("引用的全文不存在");
        }
        const auto text = texts.find(textKey->get<std::string>());
        if (text == texts.end()) throw OpenSourceCatalog::LoadError::malformed("引用的全文不存在");
        resolved.push_back({title->get<std::string>(), text->get<std::string>()});
    }
    return resolved;
}

bool openSourceIsString(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

}  // namespace

const char* OpenSourceCatalog::LoadError::what() const noexcept {
    return kind_ == Kind::MissingResource ? "许可证目录缺失" : "许可证目录格式错误";
}

std::string OpenSourceComponent::subtitle() const {
    std::string text = licenses.size() == 1 ? licenses.front() : std::string("多个许可证");
    if (version && !version->empty()) text += " · " + *version;
    return text;
}

QString OpenSourceCatalog::resourcePath() { return QStringLiteral(":/qiv/settings/kernel_licenses.json"); }

OpenSourceCatalog OpenSourceCatalog::parse(std::string_view bytes) {
    const json root = json::parse(bytes);
    if (!root.is_object()) throw LoadError::malformed("根节点");
    const auto schema = root.find("schema");
    if (schema == root.end() || !schema->is_number() || *schema != 1) throw LoadError::malformed("schema");
    const auto components = root.find("components");
    const auto texts = root.find("texts");
    const bool shaped =
        components != root.end() && components->is_array() &&
        std::all_of(components->begin(), components->end(), [](const json& c) { return c.is_object(); }) &&
        texts != root.end() && texts->is_object() &&
        std::all_of(texts->begin(), texts->end(), [](const json& t) { return t.is_string(); });
    if (!shaped) throw LoadError::malformed("components / texts");

    OpenSourceCatalog catalog;
    for (const json& entry : *components) {
        const auto licenses = entry.find("licenses");
        const bool fields = openSourceIsString(entry, "id") && openSourceIsString(entry, "name") &&
                            licenses != entry.end() && licenses->is_array() && !licenses->empty() &&
                            std::all_of(licenses->begin(), licenses->end(), [](const json& l) { return l.is_string(); });
        if (!fields) throw LoadError::malformed("组件字段");
        OpenSourceComponent component;
        component.id = entry.at("id").get<std::string>();
        component.name = entry.at("name").get<std::string>();
        component.licenses = licenses->get<std::vector<std::string>>();
        component.sections = openSourceResolve(entry, "sections", *texts);
        if (component.sections.empty()) throw LoadError::malformed(component.name + " 没有许可证全文");
        if (const auto source = entry.find("source"); source != entry.end() && source->is_object() &&
                                                      openSourceIsString(*source, "url") &&
                                                      openSourceIsString(*source, "ref")) {
            component.source = OpenSourceComponent::Source{source->at("url").get<std::string>(),
                                                           source->at("ref").get<std::string>()};
        }
        if (openSourceIsString(entry, "version")) component.version = entry.at("version").get<std::string>();
        component.notices = openSourceResolve(entry, "notices", *texts);
        catalog.components.push_back(std::move(component));
    }
    return catalog;
}

OpenSourceCatalog OpenSourceCatalog::read(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw LoadError::missingResource();
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the licence catalogue: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

OpenSourceCatalog OpenSourceCatalog::bundled() { return read(resourcePath()); }

const OpenSourceComponent* OpenSourceCatalog::component(std::string_view id) const {
    for (const auto& candidate : components) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

std::vector<std::string> OpenSourceCatalog::sourceLines() const {
    std::vector<std::string> lines;
    for (const auto& candidate : components) {
        if (candidate.source) {
            lines.push_back(candidate.name + "：" + candidate.source->url + "（版本 " + candidate.source->ref + "）");
        }
    }
    return lines;
}

}  // namespace qiv
