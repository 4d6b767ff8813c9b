#pragma once

#include <QtCore/QString>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// One open-source component the programs link, with its licence texts.
struct OpenSourceComponent {
    struct Text {
        std::string title;
        std::string text;
        bool operator==(const Text&) const = default;
    };
    // Where the component's source is published, and which revision.
    struct Source {
        std::string url;
        std::string ref;
        bool operator==(const Source&) const = default;
    };

    std::string id;  // need not be unique
    std::string name;
    std::optional<std::string> version;
    std::vector<std::string> licenses;  // never empty
    std::vector<Text> sections;         // never empty
    std::vector<Text> notices;
    std::optional<Source> source;

    // The only licence, or "多个许可证"; then " · " and the version when it is not empty.
    std::string subtitle() const;

    bool operator==(const OpenSourceComponent&) const = default;
};

// The licence catalogue: a JSON file of the build (schema 1, "components"
// and the shared "texts" they refer to), never fetched.
class OpenSourceCatalog {
public:
    class LoadError : public std::exception {
    public:
        enum class Kind { Malformed, MissingResource };

        static LoadError malformed(std::string reason) { return LoadError(Kind::Malformed, std::move(reason)); }
        static LoadError missingResource() { return LoadError(Kind::MissingResource, {}); }

        Kind kind() const noexcept { return kind_; }
        // Malformed: a short reason; never shown to the user.
        const std::string& reason() const noexcept { return reason_; }
        const char* what() const noexcept override;
        bool operator==(const LoadError& other) const noexcept {
            return kind_ == other.kind_ && reason_ == other.reason_;
        }

    private:
        LoadError(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
        Kind kind_;
        std::string reason_;
    };

    // Where the build puts the catalogue.
    static QString resourcePath();

    std::vector<OpenSourceComponent> components;

    // Throws LoadError, or the JSON reader's parse error unchanged. The first
    // failing component fails the whole catalogue.
    static OpenSourceCatalog parse(std::string_view bytes);
    // The catalogue at `path` (a file or a resource): missingResource when it
    // is not there, a read failure as std::runtime_error, else parse().
    static OpenSourceCatalog read(const QString& path);
    // read(resourcePath()).
    static OpenSourceCatalog bundled();

    // The first component with that id.
    const OpenSourceComponent* component(std::string_view id) const;
    // name + "：" + url + "（版本 " + ref + "）" for each component with a source, in order.
    std::vector<std::string> sourceLines() const;

    bool operator==(const OpenSourceCatalog&) const = default;
};

}  // namespace qiv
