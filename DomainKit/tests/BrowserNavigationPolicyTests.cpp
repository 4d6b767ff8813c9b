#include "DomainKit/Browser/BrowserDownloadGate.h"
#include "DomainKit/Browser/BrowserNavigationPolicy.h"
#include "DomainKit/Browser/BrowserPageZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qiv {
namespace {

using D = BrowserNavigationDecision::Kind;
using Policy = BrowserNavigationPolicy;
using NK = Policy::NavigationKind;
using FD = Policy::FormDecision;

TEST(BrowserNavigationPolicy, SchemesByFrameAndInitiation) {
    struct Row {
        std::optional<QUrl> url;
        D mainUser;       // main frame, user-initiated
        D mainUnprompted; // main frame, not user-initiated
        D subframeUser;   // subframe, user-initiated
    };
    const Row rows[] = {
        {std::nullopt, D::Block, D::Block, D::Block},
        {QUrl("example.com"), D::Block, D::Block, D::Block},
        {QUrl("HTTPS://example.com"), D::Allow, D::Allow, D::Allow},
        {QUrl("http://example.com"), D::Allow, D::Allow, D::Allow},
        {QUrl("about:blank"), D::Allow, D::Allow, D::Allow},
        {QUrl("ABOUT:SRCDOC"), D::Allow, D::Allow, D::Allow},
        {QUrl("about:blank#top"), D::Block, D::Block, D::Block},
        {QUrl("about:blank?x"), D::Block, D::Block, D::Block},
        {QUrl("about:config"), D::Block, D::Block, D::Block},
        {QUrl("data:text/html,hi"), D::Block, D::Block, D::Allow},
        {QUrl("blob:https://example.com/1"), D::Block, D::Block, D::Allow},
        {QUrl("javascript:alert(1)"), D::Block, D::Block, D::Block},
        {QUrl("JavaScript:alert(1)"), D::Block, D::Block, D::Block},
        {QUrl("file:///etc/passwd"), D::Block, D::Block, D::Block},
        {QUrl("view-source:https://example.com"), D::Block, D::Block, D::Block},
        {QUrl("mailto:a@example.com"), D::ConfirmExternal, D::Block, D::Block},
        {QUrl("tel:123"), D::ConfirmExternal, D::Block, D::Block},
    };
    for (const Row& row : rows) {
        const std::string name = row.url ? row.url->toString().toStdString() : "none";
        EXPECT_EQ(Policy::decide(row.url, true, true).kind(), row.mainUser) << name;
        EXPECT_EQ(Policy::decide(row.url, true, false).kind(), row.mainUnprompted) << name;
        EXPECT_EQ(Policy::decide(row.url, false, true).kind(), row.subframeUser) << name;
    }
    EXPECT_EQ(Policy::decide(QUrl("mailto:a@example.com"), true, true),
              BrowserNavigationDecision::confirmExternal(QUrl("mailto:a@example.com")));
    EXPECT_EQ(Policy::blockedSchemes().size(), 25u);
}

TEST(BrowserNavigationPolicy, GestureTimeline) {
    const QUrl mail("mailto:a@example.com");
    BrowserUserGestureGate gate;
    gate.recordInput(10.0);
    EXPECT_EQ(Policy::decide(mail, true, true, gate, 10.9).kind(), D::ConfirmExternal);
    // The input is used up.
    EXPECT_EQ(Policy::decide(mail, true, true, gate, 10.95).kind(), D::Block);

    gate.recordInput(20.0);
    EXPECT_EQ(Policy::decide(mail, true, true, gate, 21.5).kind(), D::Block);
    // A stale request leaves the input; so does a blocked scheme, a subframe or no link.
    EXPECT_EQ(Policy::decide(QUrl("file:///x"), true, true, gate, 20.5).kind(), D::Block);
    EXPECT_EQ(Policy::decide(mail, false, true, gate, 20.5).kind(), D::Block);
    EXPECT_EQ(Policy::decide(mail, true, false, gate, 20.5).kind(), D::Block);
    EXPECT_EQ(Policy::decide(QUrl("https://x.org"), true, true, gate, 20.5).kind(), D::Allow);
    EXPECT_EQ(Policy::decide(mail, true, true, gate, 21.0).kind(), D::ConfirmExternal);

    // An input in the future stays recorded.
    gate.recordInput(50.0);
    EXPECT_FALSE(gate.consume(49.0));
    EXPECT_TRUE(gate.consume(50.0));
}

TEST(BrowserUserGestureGate, AUsedPressIsNotReArmedByItsRelease) {
    BrowserUserGestureGate gate;
    gate.recordPress(1.0);
    EXPECT_TRUE(gate.consume(1.2));
    gate.recordRelease(1.3);
    EXPECT_FALSE(gate.consume(1.4));

    BrowserUserGestureGate unused;
    unused.recordPress(1.0);
    unused.recordRelease(5.0);
    EXPECT_TRUE(unused.consume(5.5));

    BrowserUserGestureGate releaseOnly;
    releaseOnly.recordRelease(3.0);
    EXPECT_TRUE(releaseOnly.consume(3.9));
}

TEST(BrowserNavigationPolicy, FormDecisions) {
    const QUrl https("https://a.example/form");
    const QUrl http("http://b.example/post");
    struct Row {
        const char* name;
        NK kind;
        std::optional<std::string> method;
        std::optional<QUrl> target;
        std::optional<QUrl> current;
        bool restoring;
        bool confirmed;
        FD expected;
    };
    const Row rows[] = {
        {"POST reload while restoring", NK::Reload, "POST", https, https, true, false, FD::BlockedDuringRestore},
        {"POST reload", NK::Reload, "post", https, https, false, false, FD::ConfirmResubmission},
        {"POST reload confirmed", NK::Reload, "POST", https, https, false, true, FD::Proceed},
        {"POST back", NK::BackForward, "POST", https, https, false, false, FD::ConfirmResubmission},
        {"resubmitted GET", NK::FormResubmitted, "GET", https, https, false, false, FD::ConfirmResubmission},
        {"resubmitted no method restoring", NK::FormResubmitted, std::nullopt, std::nullopt, std::nullopt, true, true,
         FD::BlockedDuringRestore},
        {"GET form https to http", NK::FormSubmitted, "GET", http, https, false, false, FD::ConfirmInsecureSubmission},
        {"GET form https to http confirmed", NK::FormSubmitted, "GET", http, https, false, true, FD::Proceed},
        {"GET form http to http", NK::FormSubmitted, "GET", http, http, false, false, FD::Proceed},
        {"no method form https to http", NK::FormSubmitted, std::nullopt, http, https, true, false,
         FD::ConfirmInsecureSubmission},
        {"GET form without current", NK::FormSubmitted, "GET", http, std::nullopt, false, false, FD::Proceed},
        {"POST form https to http", NK::FormSubmitted, "POST", http, https, false, false, FD::ConfirmInsecureSubmission},
        {"POST other https to http", NK::Other, "POST", http, https, false, false, FD::ConfirmInsecureSubmission},
        {"POST form restoring", NK::FormSubmitted, "POST", https, https, true, false, FD::BlockedDuringRestore},
        {"POST link restoring", NK::LinkActivated, "POST", https, https, true, false, FD::BlockedDuringRestore},
        {"POST link https to http", NK::LinkActivated, "POST", http, https, false, false, FD::Proceed},
        {"GET link restoring", NK::LinkActivated, "GET", https, https, true, false, FD::Proceed},
        {"GET reload restoring", NK::Reload, "GET", https, https, true, false, FD::Proceed},
        {"GET other https to http", NK::Other, "GET", http, https, false, false, FD::Proceed},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Policy::formDecision(row.kind, row.method, row.target, row.current, row.restoring, row.confirmed),
                  row.expected)
            << row.name;
    }
}

TEST(BrowserNavigationPolicy, ExternalDisplayNameIsTheScheme) {
    EXPECT_EQ(Policy::externalDisplayName(QUrl("MAILTO:a@example.com")), "mailto");
    EXPECT_EQ(Policy::externalDisplayName(QUrl("relative/path")), "");
}

TEST(BrowserDownloadGate, Timeline) {
    BrowserDownloadGate gate;
    gate.recordActivation(100);
    EXPECT_TRUE(gate.hasActivation(103));
    EXPECT_TRUE(gate.allow(103, false));  // uses the activation
    EXPECT_FALSE(gate.hasActivation(103));
    EXPECT_TRUE(gate.allow(104, false));   // unactivated: sets the stamp
    EXPECT_FALSE(gate.allow(114, false));  // 10 s later
    EXPECT_TRUE(gate.allow(114, true));    // the user asked the browser
    EXPECT_FALSE(gate.allow(133.9, false));
    EXPECT_TRUE(gate.allow(134, false));  // exactly 30 s after the stamp

    BrowserDownloadGate late;
    late.recordActivation(0);
    EXPECT_FALSE(late.hasActivation(6));
    EXPECT_TRUE(late.allow(6, false));  // counts as unactivated
    EXPECT_FALSE(late.allow(7, false));

    BrowserDownloadGate future;
    future.recordActivation(10);
    EXPECT_FALSE(future.hasActivation(9));
    EXPECT_TRUE(future.allow(200, false));
    EXPECT_TRUE(future.allow(150, false));  // a stamp ahead of now does not block
}

TEST(BrowserDownloadGate, CommitsClearTheActivationAndOnlyUserCommitsTheLimit) {
    BrowserDownloadGate gate;
    EXPECT_TRUE(gate.allow(0, false));
    gate.pageCommitted(false);
    EXPECT_FALSE(gate.allow(1, false));
    gate.recordActivation(2);
    gate.pageCommitted(false);
    EXPECT_FALSE(gate.hasActivation(2));
    gate.pageCommitted(true);
    EXPECT_TRUE(gate.allow(3, false));
}

TEST(BrowserPageZoom, Ladder) {
    const struct {
        double from, in, out;
    } rows[] = {
        {1.0, 1.1, 0.9},   {1.2, 1.25, 1.1}, {3.0, 3.0, 2.5},  {0.67, 0.75, 0.5},  {0.5, 0.67, 0.5},
        {1.0005, 1.1, 0.9}, {0.9995, 1.1, 0.9}, {0.1, 0.5, 0.5}, {9.0, 3.0, 3.0},
    };
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(BrowserPageZoom::zoomIn(row.from), row.in) << row.from;
        EXPECT_DOUBLE_EQ(BrowserPageZoom::zoomOut(row.from), row.out) << row.from;
    }
    EXPECT_TRUE(BrowserPageZoom::canZoomIn(2.998));
    EXPECT_FALSE(BrowserPageZoom::canZoomIn(2.9995));
    EXPECT_TRUE(BrowserPageZoom::canZoomOut(0.502));
    EXPECT_FALSE(BrowserPageZoom::canZoomOut(0.5005));
}

TEST(BrowserPageZoom, PercentTextAndNonFiniteFactors) {
    EXPECT_EQ(BrowserPageZoom::percentText(0.67), "67%");
    EXPECT_EQ(BrowserPageZoom::percentText(1.25), "125%");
    EXPECT_EQ(BrowserPageZoom::percentText(0.005), "1%");
    EXPECT_EQ(BrowserPageZoom::percentText(-0.005), "-1%");
    EXPECT_EQ(BrowserPageZoom::percentText(3), "300%");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double z : {nan, inf, -inf}) {
        EXPECT_EQ(BrowserPageZoom::percentText(z), std::nullopt);
        EXPECT_TRUE(std::isfinite(BrowserPageZoom::zoomIn(z)));
        EXPECT_TRUE(std::isfinite(BrowserPageZoom::zoomOut(z)));
    }
    EXPECT_FALSE(BrowserPageZoom::canZoomIn(nan));
    EXPECT_FALSE(BrowserPageZoom::canZoomOut(nan));
}

}  // namespace
}  // namespace qiv
