#include "BrowserFeature/Session/BrowserFocusRequest.h"
#include "BrowserFeature/Session/BrowserMenuAccount.h"
#include "BrowserFeature/Session/BrowserModal.h"
#include "BrowserFeature/Session/BrowserNotice.h"
#include "BrowserFeature/Session/BrowserTabRuntime.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(BrowserSessionValuesTests, AccountInitial) {
    struct Case {
        QString name;
        QString initial;
    };
    for (const auto& c : {Case{"alice", "A"}, Case{"", "Q"}, Case{"张三", "张"}, Case{"😀x", "😀"}}) {
        EXPECT_EQ((BrowserMenuAccount{c.name, std::nullopt}.initial()), c.initial) << c.name.toStdString();
    }
}

TEST(BrowserSessionValuesTests, ActionTitles) {
    EXPECT_EQ(BrowserNoticeAction::openDownload("1").title(), "打开");
    EXPECT_EQ(BrowserNoticeAction::retryDownload("1").title(), "重试");
    EXPECT_EQ(BrowserNoticeAction::editBookmark(QUrl("https://a.example/")).title(), "编辑");
    EXPECT_EQ(BrowserNoticeAction::undoShortcutRemoval().title(), "撤销");
}

TEST(BrowserSessionValuesTests, EqualityTakesEveryFieldAndCase) {
    BrowserTabRuntime runtime;
    EXPECT_EQ(runtime, BrowserTabRuntime{});
    runtime.committedURL = QUrl("https://a.example/");
    EXPECT_NE(runtime, BrowserTabRuntime{});

    EXPECT_NE((BrowserNotice{1, "x", std::nullopt}), (BrowserNotice{2, "x", std::nullopt}));
    EXPECT_NE((BrowserFocusRequest{BrowserFocusRequest::Target::AddressBar, 3}),
              (BrowserFocusRequest{BrowserFocusRequest::Target::AddressBar, 4}));

    const BrowserBookmarkDraft d1{QUrl("https://a.example/"), "A", "https://a.example/"};
    auto d2 = d1;
    d2.title = "B";
    EXPECT_EQ(BrowserModal::bookmark(d1), BrowserModal::bookmark(d1));
    EXPECT_NE(BrowserModal::bookmark(d1), BrowserModal::bookmark(d2));
    EXPECT_NE(BrowserModal::bookmark(d1), BrowserModal::shortcut(d1));
}

}  // namespace
}  // namespace qiv
