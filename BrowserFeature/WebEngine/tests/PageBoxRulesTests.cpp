#include "BrowserFeature/WebEngine/PageBoxRules.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qiv::test {
namespace {

using Step = PageBoxRules::Step;

// What the page's events do, as an engine page would do the rules' steps, on
// a page made of flags. The log holds, in order, each box asked for ("box"
// shown, "-" answered at once) and each step done.
class PageOnRules {
public:
    // Where the page's boxes could wait: its tab shown in the window in use.
    bool canWait = true;
    // The engine freezes the page when asked.
    bool freezes = true;

    PageBoxRules rules;
    PageBoxRules::Page page;
    bool boxOpen = false;
    bool cover = false;
    bool discarded = false;
    bool deleted = false;
    int navigations = 0;
    // Each reload was run on a page that ran (not discarded).
    std::vector<bool> reloadsOnARunningPage;
    double now = 0;
    std::string log;

    void box() {
        PageBoxRules::Steps steps;
        const bool show = rules.boxAsked(now, canWait, steps);
        note(show ? "box" : "-");
        apply(steps);
        if (show) boxOpen = true;
    }
    // The user answers the box, or the engine's call returns after a dismissal.
    void answered() {
        if (!boxOpen) return;
        boxOpen = false;
        apply(rules.boxAnswered());
    }
    void navigate(PageBoxRules::Navigation navigation) {
        lastNavigation_ = navigation;
        apply(rules.navigationAsked(navigation, page));
        // The box the navigation dismissed returns to the engine after it.
        if (dismissed_) answered();
        dismissed_ = false;
    }
    void show(bool shown) {
        page.viewShown = shown;
        setVisible(shown);
    }
    // Deferred work runs.
    void later() {
        while (!timers_.empty()) {
            const Step timer = timers_.front();
            timers_.pop_front();
            apply(timer == Step::DropLater ? rules.dropDue() : rules.restDue(page));
        }
    }
    void release() {
        PageBoxRules::Steps steps;
        deleted = rules.release(steps);
        apply(steps);
    }

    void apply(const PageBoxRules::Steps& steps) {
        for (const Step step : steps) {
            switch (step) {
                case Step::DismissBox:
                    note("DismissBox");
                    dismissed_ = true;
                    break;
                case Step::Discard:
                    note("Discard");
                    if (!discarded) {
                        setVisible(false);
                        discarded = true;
                        page.active = false;
                    }
                    break;
                case Step::Pause:
                    note("Pause");
                    setVisible(false);
                    if (freezes) {
                        page.active = false;
                        cover = true;
                    } else {
                        setVisible(true);
                    }
                    rules.paused(freezes);
                    break;
                case Step::RemoveCover:
                    note("RemoveCover");
                    cover = false;
                    break;
                case Step::Activate:
                    note("Activate");
                    page.active = true;
                    discarded = false;
                    if (page.viewShown) setVisible(true);
                    break;
                case Step::Navigate:
                    note("Navigate");
                    ++navigations;
                    if (lastNavigation_ == PageBoxRules::Navigation::Reload)
                        reloadsOnARunningPage.push_back(page.active);
                    break;
                case Step::DropLater:
                case Step::RestLater:
                    note(step == Step::DropLater ? "DropLater" : "RestLater");
                    timers_.push_back(step);
                    break;
                case Step::DeleteLater:
                    note("DeleteLater");
                    deleted = true;
                    break;
            }
        }
    }

private:
    void note(const char* what) { log += log.empty() ? what : std::string(" ") + what; }
    // The engine tells a change of the page's visibility at once.
    void setVisible(bool visible) {
        if (page.visible == visible) return;
        page.visible = visible;
        apply(visible ? rules.shown() : rules.hidden());
    }

    std::deque<Step> timers_;
    bool dismissed_ = false;
    PageBoxRules::Navigation lastNavigation_ = PageBoxRules::Navigation::Other;
};

using Event = void (*)(PageOnRules&);

// The events of a table row.
void box(PageOnRules& p) {
    p.box();
}
void answer(PageOnRules& p) {
    p.answered();
}
// A box every 300 ms, answered by the user once shown.
void quickBox(PageOnRules& p) {
    p.now += 0.3;
    p.box();
    p.answered();
}
// Five boxes in a tenth of a second no one can see.
void fiveUnseen(PageOnRules& p) {
    const bool could = p.canWait;
    p.canWait = false;
    for (int i = 0; i < PageBoxFlood::limit; ++i) {
        p.now += 0.02;
        p.box();
    }
    p.canWait = could;
}
// The page asks again at once, as a loop does.
void again(PageOnRules& p) {
    p.now += 0.02;
    p.box();
}
void elsewhere(PageOnRules& p) {
    p.canWait = false;
}
void back(PageOnRules& p) {
    p.canWait = true;
}
void typed(PageOnRules& p) {
    p.navigate(PageBoxRules::Navigation::Other);
}
void reload(PageOnRules& p) {
    p.navigate(PageBoxRules::Navigation::Reload);
}
void loadStarted(PageOnRules& p) {
    p.rules.loadStarted();
}
void committed(PageOnRules& p) {
    p.rules.addressChanged(true);
}
void inDocument(PageOnRules& p) {
    p.rules.addressChanged(false);
}
void loadEnded(PageOnRules& p) {
    p.rules.loadEnded();
}
void refused(PageOnRules& p) {
    p.rules.navigationRefused();
}
void tabShown(PageOnRules& p) {
    p.show(true);
}
void tabHidden(PageOnRules& p) {
    p.show(false);
}
void later(PageOnRules& p) {
    p.later();
}
void noFreeze(PageOnRules& p) {
    p.freezes = false;
}
void release(PageOnRules& p) {
    p.release();
}
void refuse(PageOnRules& p) {
    p.apply(p.rules.refuse());
}

struct Outcome {
    bool cover = false;
    bool discarded = false;
    bool flood = false;
    int navigations = 0;
};

struct Row {
    const char* name;
    std::vector<Event> events;
    std::string log;
    Outcome outcome;
};

// Named sequences of a page's events, with the steps they take, in order,
// and where the page ends.
TEST(PageBoxRulesTable, EventSequencesGiveTheirSteps) {
    const std::vector<Row> rows = {
        {"a box where the user is shows", {box}, "box", {}},
        {"a box elsewhere is answered at once", {elsewhere, box}, "-", {}},
        {"one box at a time", {box, box, answer, box}, "box - box", {}},
        {"five unseen make a flood, which rests once", {fiveUnseen, again}, "- - - - - RestLater -", {.flood = true}},
        {"a shown flood is paused under a cover",
         {fiveUnseen, later},
         "- - - - - RestLater Pause RestLater",
         {.cover = true, .flood = true}},
        {"a page the engine will not freeze is left running",
         {noFreeze, fiveUnseen, later},
         "- - - - - RestLater Pause RestLater RestLater",
         {.flood = true}},
        {"a hidden flood is discarded",
         {tabHidden, fiveUnseen, later},
         "RestLater - - - - - RestLater Discard",
         {.discarded = true, .flood = true}},
        {"a flood hidden later is discarded then",
         {elsewhere, fiveUnseen, tabHidden, later},
         "- - - - - RestLater RestLater Discard",
         {.discarded = true, .flood = true}},
        {"a discarded flood loads anew when shown, and may ask again",
         {tabHidden, fiveUnseen, later, tabShown, loadStarted, back, box},
         "RestLater - - - - - RestLater Discard RestLater box",
         {.discarded = true}},
        {"a paused page shown anew runs, and may ask again",
         {fiveUnseen, later, tabHidden, tabShown, back, box},
         "- - - - - RestLater Pause RestLater Activate RemoveCover box",
         {}},
        {"a timer flood keeps its document: the few boxes on their way pass",
         {fiveUnseen, later, fiveUnseen},
         "- - - - - RestLater Pause RestLater - - - - -",
         {.cover = true, .flood = true}},
        {"a paused page that still asks is discarded, the cover kept",
         {fiveUnseen, later, fiveUnseen, again, again, later},
         "- - - - - RestLater Pause RestLater - - - - - - DropLater - Discard",
         {.cover = true, .discarded = true, .flood = true}},
        {"a typed address leaves a paused page: discarded, then it runs",
         {fiveUnseen, later, typed},
         "- - - - - RestLater Pause RestLater Discard RemoveCover Navigate Activate RestLater",
         {.navigations = 1}},
        {"back leaves a page discarded under its cover",
         {fiveUnseen, later, fiveUnseen, again, later, typed, later},
         "- - - - - RestLater Pause RestLater - - - - - - DropLater Discard Discard RemoveCover Navigate Activate "
         "RestLater",
         {.navigations = 1}},
        {"the pending discard yields to a navigation",
         {fiveUnseen, later, fiveUnseen, again, typed, later},
         "- - - - - RestLater Pause RestLater - - - - - - DropLater Discard RemoveCover Navigate Activate "
         "RestLater",
         {.navigations = 1}},
        {"a reload of a paused page runs on the page running again",
         {fiveUnseen, later, reload},
         "- - - - - RestLater Pause RestLater Discard RemoveCover Activate RestLater Navigate",
         {.navigations = 1}},
        {"a flood not yet at rest is left by a typed address",
         {fiveUnseen, typed},
         "- - - - - RestLater Discard RestLater Navigate Activate RestLater",
         {.navigations = 1}},
        {"a box shown is dismissed by a typed address, and the page's later boxes answered at once",
         {box, typed, again, again},
         "box DismissBox Navigate - -",
         {.navigations = 1}},
        {"the new document commits: its boxes show",
         {box, typed, loadStarted, again, committed, answer, again},
         "box DismissBox Navigate - box",
         {.navigations = 1}},
        {"the navigation ends without a commit: the boxes show again",
         {box, typed, loadStarted, again, loadEnded, again},
         "box DismissBox Navigate - box",
         {.navigations = 1}},
        {"the old document floods while left: discarded, and the navigation runs again",
         {box, typed, loadStarted, fiveUnseen, later},
         "box DismissBox Navigate - - - - - DropLater Discard RestLater Navigate Activate RestLater",
         {.navigations = 2}},
        {"the navigation is refused: no new document comes, each later box shows and none runs it again",
         {box, typed, refused, quickBox, quickBox, quickBox, quickBox, quickBox, quickBox, later},
         "box DismissBox Navigate box box box box box box",
         {.navigations = 1}},
        {"a refusal once the new document loads is another navigation's: the old one's boxes stay answered",
         {box, typed, loadStarted, refused, again, again},
         "box DismissBox Navigate - -",
         {.navigations = 1}},
        {"a fragment typed stays in the document: each later box shows",
         {box, typed, inDocument, quickBox, quickBox, quickBox, quickBox, quickBox, quickBox},
         "box DismissBox Navigate box box box box box box",
         {.navigations = 1}},
        {"back to a pushed entry stays in the document: one navigation, each later box shows",
         {box, typed, inDocument, quickBox, quickBox, quickBox, quickBox, quickBox, quickBox, later},
         "box DismissBox Navigate box box box box box box",
         {.navigations = 1}},
        {"a navigation inside a document with no box shown changes nothing",
         {typed, inDocument, box},
         "Navigate box",
         {.navigations = 1}},
        {"refused, a box shown is dismissed and every later one answered",
         {box, refuse, answer, box},
         "box DismissBox -",
         {}},
        {"released under its box, the page goes once the engine's call returned",
         {box, release, answer, box},
         "box DismissBox DeleteLater -",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PageOnRules page;
        for (const Event event : row.events) event(page);
        EXPECT_EQ(page.log, row.log);
        EXPECT_EQ(page.cover, row.outcome.cover);
        EXPECT_EQ(page.discarded, row.outcome.discarded);
        EXPECT_EQ(page.rules.isFlood(), row.outcome.flood);
        EXPECT_EQ(page.navigations, row.outcome.navigations);
        for (const bool running : page.reloadsOnARunningPage) EXPECT_TRUE(running) << "a reload on a discarded page";
    }
}

// A page released with no box on the stack may go at once; its later
// navigations run nothing.
TEST(PageBoxRulesTable, AReleasedPageNavigatesNoMore) {
    PageOnRules page;
    page.release();
    EXPECT_TRUE(page.deleted);
    page.box();
    page.apply(page.rules.navigationAsked(PageBoxRules::Navigation::Other, page.page));
    EXPECT_EQ(page.log, "-");
}

}  // namespace
}  // namespace qiv::test
