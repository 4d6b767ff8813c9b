#include "SettingsFeature/About/OpenSourceCatalog.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

namespace qiv {
namespace {

using nlohmann::json;

json openSourceCatalogTestDocument() {
    return json{
        {"schema", 1},
        {"components",
         json::array({
             {{"id", "a"},
              {"name", "Alpha"},
              {"version", "1.0"},
              {"licenses", {"LGPL-2.1"}},
              {"sections", {{{"title", "LGPL"}, {"text", "lgpl"}}}},
              {"notices", {{{"title", "Upstream"}, {"text", "note"}}}},
              {"source", {{"url", "https://src.example/alpha"}, {"ref", "1.0-1"}}}},
             {{"id", "b"},
              {"name", "Beta"},
              {"licenses", {"MIT", "BSD-3-Clause"}},
              {"sections", {{{"title", "MIT"}, {"text", "mit"}}, {{"title", "BSD"}, {"text", "mit"}}}},
              {"notices", "ignored"},
              {"source", {{"url", "https://src.example/beta"}}},
              {"extra", 7}},
             {{"id", "a"}, {"name", "Alpha again"}, {"licenses", {"MIT"}}, {"version", 3},
              {"sections", {{{"title", "MIT"}, {"text", "mit"}}}}},
         })},
        {"texts", {{"lgpl", "LGPL text"}, {"mit", "MIT text"}, {"note", "Notice text"}}},
    };
}

OpenSourceCatalog openSourceCatalogTestParse(const json& document) { return OpenSourceCatalog::parse(document.dump()); }

TEST(OpenSourceCatalog, ParsesComponentsTextsAndSources) {
    const OpenSourceCatalog catalog = openSourceCatalogTestParse(openSourceCatalogTestDocument());
    ASSERT_EQ(catalog.components.size(), 3u);
    const OpenSourceComponent& alpha = catalog.components[0];
    EXPECT_EQ(alpha.sections, (std::vector<OpenSourceComponent::Text>{{"LGPL", "LGPL text"}}));
    EXPECT_EQ(alpha.notices, (std::vector<OpenSourceComponent::Text>{{"Upstream", "Notice text"}}));
    EXPECT_EQ(alpha.subtitle(), "LGPL-2.1 · 1.0");
    const OpenSourceComponent& beta = catalog.components[1];
    EXPECT_EQ(beta.sections.size(), 2u);
    EXPECT_TRUE(beta.notices.empty()) << "notices that are not an array are ignored";
    EXPECT_EQ(beta.source, std::nullopt) << "a source without its ref is none";
    EXPECT_EQ(beta.subtitle(), "多个许可证");
    EXPECT_EQ(catalog.components[2].version, std::nullopt) << "a version that is not text is absent";

    EXPECT_EQ(catalog.component("a"), &catalog.components[0]) << "the first of two with one id";
    EXPECT_EQ(catalog.component("zz"), nullptr);
    EXPECT_EQ(catalog.sourceLines(), (std::vector<std::string>{"Alpha：https://src.example/alpha（版本 1.0-1）"}));

    OpenSourceComponent emptyVersion = alpha;
    emptyVersion.version = "";
    EXPECT_EQ(emptyVersion.subtitle(), "LGPL-2.1");

    json empty = openSourceCatalogTestDocument();
    empty["components"] = json::array();
    EXPECT_TRUE(openSourceCatalogTestParse(empty).components.empty());
}

TEST(OpenSourceCatalog, ParseFailures) {
    using LoadError = OpenSourceCatalog::LoadError;
    const auto with = [](auto change) {
        json document = openSourceCatalogTestDocument();
        change(document);
        return document;
    };
    const struct {
        const char* what;
        json document;
        std::string reason;
    } cases[] = {
        {"root", json::array({1}), "根节点"},
        {"schema 2", with([](json& d) { d["schema"] = 2; }), "schema"},
        {"schema text", with([](json& d) { d["schema"] = "1"; }), "schema"},
        {"no schema", with([](json& d) { d.erase("schema"); }), "schema"},
        {"texts not text", with([](json& d) { d["texts"]["mit"] = 1; }), "components / texts"},
        {"components object", with([](json& d) { d["components"] = json::object(); }), "components / texts"},
        {"component not object", with([](json& d) { d["components"].push_back("c"); }), "components / texts"},
        {"no licences", with([](json& d) { d["components"][0]["licenses"] = json::array(); }), "组件字段"},
        {"id a number", with([](json& d) { d["components"][1]["id"] = 2; }), "组件字段"},
        {"no sections", with([](json& d) { d["components"][1].erase("sections"); }), "Beta 没有许可证全文"},
        {"sections empty", with([](json& d) { d["components"][1]["sections"] = json::array(); }),
         "Beta 没有许可证全文"},
        {"missing text", with([](json& d) { d["components"][1]["sections"].push_back({{"title", "X"}, {"text", "x"}}); }),
         "引用的全文不存在"},
        {"notice without title",
         with([](json& d) { d["components"][0]["notices"] = json::array({{{"text", "note"}}}); }), "引用的全文不存在"},
    };
    for (const auto& c : cases) {
        try {
            openSourceCatalogTestParse(c.document);
            ADD_FAILURE() << c.what << " parsed";
        } catch (const LoadError& error) {
            EXPECT_EQ(error, LoadError::malformed(c.reason)) << c.what << ": " << error.reason();
        }
    }
    EXPECT_THROW(OpenSourceCatalog::parse("{\"schema\": 1,"), json::parse_error);
}

TEST(OpenSourceCatalog, ReadsFilesAndMissingOnes) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "kernel_licenses.json";
    std::ofstream(path) << openSourceCatalogTestDocument().dump();
    EXPECT_EQ(OpenSourceCatalog::read(QString::fromStdString(path.string())).components.size(), 3u);
    try {
        OpenSourceCatalog::read(QString::fromStdString((folder.path() / "none.json").string()));
        ADD_FAILURE() << "a missing catalogue read";
    } catch (const OpenSourceCatalog::LoadError& error) {
        EXPECT_EQ(error.kind(), OpenSourceCatalog::LoadError::Kind::MissingResource);
    }
}

// The ids the bundled catalogue must hold: one per library the programs link.
std::vector<std::string> openSourceCatalogTestUncovered(const OpenSourceCatalog& catalog,
                                                        const std::vector<std::string>& linked) {
    std::vector<std::string> missing;
    for (const auto& id : linked) {
        if (!catalog.component(id)) missing.push_back(id);
    }
    return missing;
}

TEST(OpenSourceCatalog, TheBuildsCatalogueCoversWhatTheProgramsLink) {
    const std::vector<std::string> linked{"qt6",       "qt6-webengine", "qcoro",  "nlohmann-json", "openssl",
                                          "libsecret", "libqrencode",   "libxcb", "libnl"};
    const OpenSourceCatalog catalog = OpenSourceCatalog::bundled();
    EXPECT_EQ(openSourceCatalogTestUncovered(catalog, linked), std::vector<std::string>{});
    EXPECT_EQ(catalog.components.size(), linked.size()) << "and nothing the programs do not link";

    OpenSourceCatalog withoutLibnl = catalog;
    std::erase_if(withoutLibnl.components, [](const OpenSourceComponent& c) { return c.id == "libnl"; });
    EXPECT_EQ(openSourceCatalogTestUncovered(withoutLibnl, linked), std::vector<std::string>{"libnl"});

    for (const auto& component : catalog.components) {
        for (const auto& section : component.sections) EXPECT_GT(section.text.size(), 200u) << component.id;
        const bool lgpl = component.licenses.front().starts_with("LGPL");
        EXPECT_EQ(component.source.has_value(), lgpl) << component.id << ": LGPL entries, and only they, say where";
    }
    const auto* webEngine = catalog.component("qt6-webengine");
    ASSERT_NE(webEngine, nullptr);
    ASSERT_EQ(webEngine->notices.size(), 1u);
    EXPECT_NE(webEngine->notices[0].text.find("The Chromium Authors"), std::string::npos);
}

}  // namespace
}  // namespace qiv
