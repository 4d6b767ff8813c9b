#include "QivBrowser/App/Services/UpdateController.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <vector>

namespace qiv::test {
namespace {

// A fresh Ed25519 key pair; signs documents into the feed's form.
struct UpdateControllerTestKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};

    UpdateControllerTestKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        EXPECT_EQ(EVP_PKEY_keygen_init(context.get()), 1);
        EXPECT_EQ(EVP_PKEY_keygen(context.get(), &made), 1);
        key.reset(made);
    }
    std::string publicKey() const {
        QByteArray raw(32, '\0');
        std::size_t size = 32;
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size), 1);
        return raw.toBase64().toStdString();
    }
    QByteArray signature(const QByteArray& document) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EXPECT_EQ(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()), 1);
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        EXPECT_EQ(
            EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(document.constData()), std::size_t(document.size())),
            1);
        return signature;
    }
    QByteArray feed(const QByteArray& document) const { return signature(document).toBase64() + '\n' + document; }
};

// Answers each fetch with `body` (or throws `failure`); while `hold` is set
// the fetch waits for it.
struct UpdateControllerFakeTransport final : UpdateFeedTransport {
    QByteArray body;
    std::optional<std::string> failure;
    std::optional<OneShot<bool>> hold;
    std::vector<std::pair<QUrl, qint64>> requests;

    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, CancelToken token) override {
        requests.emplace_back(url, maxBytes);
        if (hold) co_await hold->wait(token);
        if (failure) throw UpdateFeedUnavailable(*failure);
        // A copy: the coroutine's return moves from what it is given.
        QByteArray copy = body;
        co_return copy;
    }
};

const QByteArray updateControllerNewer =
    R"({"build":20000,"version":"2.0.0","download_page":"https://qiv.example/download?v=2"})";

struct UpdateControllerRig {
    UpdateControllerTestKey key;
    UpdateControllerFakeTransport transport;
    bool busy = false;
    std::vector<QUrl> opened;
    bool openAnswer = true;
    std::vector<std::pair<QString, QString>> notices;
    std::unique_ptr<UpdateController> controller;

    explicit UpdateControllerRig(std::optional<std::string> publicKey = std::nullopt) {
        transport.body = key.feed(updateControllerNewer);
        controller = std::make_unique<UpdateController>(UpdateController::Collaborators{
            .keys = {.publicKey = publicKey.value_or(key.publicKey()), .hosts = {"updates.qiv.example"}},
            .transport = transport,
            .busy = [this] { return busy; },
            .openURL =
                [this](const QUrl& url) {
                    opened.push_back(url);
                    return openAnswer;
                },
            .notify = [this](const QString& title, const QString& text) { notices.emplace_back(title, text); },
            .currentBuild = 10203,
        });
    }
    static QUrl feedURL() { return QUrl(QStringLiteral("https://updates.qiv.example/linux/feed")); }
    void finish() {
        runTask(controller->waitForCheck());
        QCoreApplication::processEvents();
    }
};

TEST(UpdateController, AGoodFeedOpensItsDownloadPage) {
    UpdateControllerRig rig;
    ASSERT_TRUE(rig.controller->install(UpdateControllerRig::feedURL()));
    rig.finish();
    ASSERT_EQ(rig.transport.requests.size(), 1u);
    EXPECT_EQ(rig.transport.requests[0].first, UpdateControllerRig::feedURL());
    EXPECT_EQ(rig.transport.requests[0].second, UpdateController::maxFeedBytes);
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0], QUrl(QStringLiteral("https://qiv.example/download?v=2")));
    EXPECT_TRUE(rig.notices.empty());
    EXPECT_FALSE(rig.controller->checking());
}

TEST(UpdateController, RefusesWithoutStartingAnything) {
    struct Case {
        const char* name;
        std::optional<std::string> publicKey;
        std::optional<QUrl> feed;
        bool busy = false;
    };
    const QUrl good = UpdateControllerRig::feedURL();
    const std::vector<Case> cases{
        {"no key (a development build)", std::string(), good},
        {"a key of 31 bytes", QByteArray(31, 'k').toBase64().toStdString(), good},
        {"an all-zero key", QByteArray(32, '\0').toBase64().toStdString(), good},
        {"no feed", std::nullopt, std::nullopt},
        {"plain http", std::nullopt, QUrl(QStringLiteral("http://updates.qiv.example/linux/feed"))},
        {"another host", std::nullopt, QUrl(QStringLiteral("https://evil.example/linux/feed"))},
        {"a sub-domain", std::nullopt, QUrl(QStringLiteral("https://a.updates.qiv.example/feed"))},
        {"port 8443", std::nullopt, QUrl(QStringLiteral("https://updates.qiv.example:8443/feed"))},
        {"a user", std::nullopt, QUrl(QStringLiteral("https://me@updates.qiv.example/feed"))},
        {"a fragment", std::nullopt, QUrl(QStringLiteral("https://updates.qiv.example/feed#x"))},
        {"the session works or quits", std::nullopt, good, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateControllerRig rig(c.publicKey);
        rig.busy = c.busy;
        EXPECT_FALSE(rig.controller->install(c.feed));
        rig.finish();
        EXPECT_TRUE(rig.transport.requests.empty());
        EXPECT_TRUE(rig.opened.empty());
        EXPECT_TRUE(rig.notices.empty());
    }
    // Port 443 written out is the same host.
    UpdateControllerRig rig;
    EXPECT_TRUE(rig.controller->install(QUrl(QStringLiteral("https://UPDATES.qiv.example:443/feed"))));
    rig.finish();
    EXPECT_EQ(rig.opened.size(), 1u);
}

TEST(UpdateController, AFeedThatDoesNotVerifyOpensNothing) {
    struct Case {
        const char* name;
        std::function<QByteArray(const UpdateControllerTestKey&)> body;
        std::optional<std::string> failure = std::nullopt;
        bool latest = false;
    };
    const auto tampered = [](const UpdateControllerTestKey& key) {
        QByteArray body = key.feed(updateControllerNewer);
        body.replace("qiv.example/download", "evil.example/download");
        return body;
    };
    const std::vector<Case> cases{
        {"signed by another key",
         [](const UpdateControllerTestKey&) { return UpdateControllerTestKey().feed(updateControllerNewer); }},
        {"a document changed after signing", tampered},
        {"no signature line", [](const UpdateControllerTestKey&) { return updateControllerNewer; }},
        {"a signature that is not canonical Base64",
         [](const UpdateControllerTestKey& key) {
             return key.signature(updateControllerNewer).toBase64(QByteArray::OmitTrailingEquals) + '\n' +
                    updateControllerNewer;
         }},
        {"a signed document without a build",
         [](const UpdateControllerTestKey& key) {
             return key.feed(R"({"version":"2.0.0","download_page":"https://qiv.example/d"})");
         }},
        {"a signed document with a text build",
         [](const UpdateControllerTestKey& key) {
             return key.feed(R"({"build":"20000","version":"2.0.0","download_page":"https://qiv.example/d"})");
         }},
        {"a signed page over plain http",
         [](const UpdateControllerTestKey& key) {
             return key.feed(R"({"build":20000,"version":"2.0.0","download_page":"http://qiv.example/d"})");
         }},
        {"a signed page with a user part",
         [](const UpdateControllerTestKey& key) {
             return key.feed(R"({"build":20000,"version":"2.0.0","download_page":"https://u@qiv.example/d"})");
         }},
        {"a feed that could not be read (redirect, too large, HTTP error)",
         [](const UpdateControllerTestKey& key) { return key.feed(updateControllerNewer); }, "redirected"},
        {"a signed feed of this very build",
         [](const UpdateControllerTestKey& key) {
             return key.feed(R"({"build":10203,"version":"1.2.3","download_page":"https://qiv.example/d"})");
         },
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateControllerRig rig;
        rig.transport.body = c.body(rig.key);
        rig.transport.failure = c.failure;
        ASSERT_TRUE(rig.controller->install(UpdateControllerRig::feedURL()));
        rig.finish();
        EXPECT_TRUE(rig.opened.empty());
        ASSERT_EQ(rig.notices.size(), 1u);
        EXPECT_EQ(rig.notices[0].first.toStdString(),
                  c.latest ? UpdateController::latestTitle : UpdateController::failureTitle);
        EXPECT_FALSE(rig.controller->checking());
    }
}

TEST(UpdateController, ASecondRequestWhileOneRunsAnswersFalse) {
    UpdateControllerRig rig;
    rig.transport.hold.emplace(false);
    ASSERT_TRUE(rig.controller->install(UpdateControllerRig::feedURL()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.controller->checking());
    EXPECT_FALSE(rig.controller->install(UpdateControllerRig::feedURL()));
    rig.transport.hold->resolve(true);
    rig.finish();
    EXPECT_EQ(rig.transport.requests.size(), 1u);
    EXPECT_EQ(rig.opened.size(), 1u);
    // Idle again: the next request starts.
    EXPECT_TRUE(rig.controller->install(UpdateControllerRig::feedURL()));
    rig.finish();
    EXPECT_EQ(rig.opened.size(), 2u);
}

TEST(UpdateController, AFailedOpenIsShownAndTheHookFollowsTheController) {
    UpdateControllerRig rig;
    rig.openAnswer = false;
    const AboutModel::InstallUpdate hook = UpdateController::installHook(rig.controller.get());
    ASSERT_TRUE(hook(UpdateControllerRig::feedURL()));
    rig.finish();
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.notices[0].first.toStdString(), UpdateController::failureTitle);
    EXPECT_EQ(rig.notices[0].second.toStdString(), UpdateController::failureText);
    rig.controller.reset();
    EXPECT_FALSE(hook(UpdateControllerRig::feedURL()));
}

// The failure as the application shows it, over a real check.
TEST(UpdateController, TheSystemNoticeShowsTheFailure) {
    UpdateControllerTestKey key;
    UpdateControllerFakeTransport transport;
    transport.failure = "unreachable";
    UpdateController controller(UpdateController::Collaborators{
        .keys = {.publicKey = key.publicKey(), .hosts = {"updates.qiv.example"}},
        .transport = transport,
        .busy = {},
        .openURL = [](const QUrl&) { return false; },
        .notify = UpdateController::systemNotice(),
        .currentBuild = 1,
    });
    ASSERT_TRUE(controller.install(UpdateControllerRig::feedURL()));
    runTask(controller.waitForCheck());
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("update.notice")) box = qobject_cast<QMessageBox*>(widget);
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), UpdateController::failureTitle);
    EXPECT_EQ(box->informativeText().toStdString(), UpdateController::failureText);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("好"));
    EXPECT_FALSE(showAndGrab(*box, QStringLiteral("update-controller-failure-notice")).isNull());
    box->close();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qiv::test
