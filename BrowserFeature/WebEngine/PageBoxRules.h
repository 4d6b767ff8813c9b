#pragma once

#include "BrowserFeature/WebEngine/PageBoxFlood.h"

#include <vector>

namespace qiv {

// What a tab's engine page does with its page's alert, confirm and prompt
// boxes, and with a page that floods us with them. A plain value: it never
// reads a clock, starts a timer or touches the engine; the engine page feeds
// it the page's events, with the time and what the engine says of the page,
// and does the steps it returns, in order.
//
// A box waits only where the user can answer it; elsewhere it is answered at
// once, as cancelled. A page whose boxes come unseen in a run (PageBoxFlood)
// gets no more boxes in that document and rests: a hidden one is discarded
// and loads anew when shown; a shown one is paused under a cover until it is
// shown anew or the user brings it back. A paused page that still asks loops
// inside one task, which no pause stops: it is discarded, the cover kept.
// A navigation the user asks for lets a flooding or paused document go first;
// while one leaves a document that showed a box for a new document, that
// document's later boxes are answered at once, and should they flood, it is
// discarded and the navigation runs again. A navigation that stays in its
// document, or one refused, leaves the boxes as they were.
class PageBoxRules {
public:
    enum class Step {
        // Answers the box on screen, as cancelled.
        DismissBox,
        // Lets the document go: the page keeps its address and history.
        Discard,
        // Hides and freezes the page and covers it, then tells paused().
        Pause,
        RemoveCover,
        // The page runs, and shows if its view does.
        Activate,
        // Runs the navigation the user asked for.
        Navigate,
        // Calls dropDue(), or restDue(), outside the engine's call for a box.
        DropLater,
        RestLater,
        // The page goes once the engine's call for a box returned.
        DeleteLater,
    };
    using Steps = std::vector<Step>;

    // What the engine says of the page now.
    struct Page {
        bool active = true;
        bool visible = true;
        // Its view is on screen.
        bool viewShown = true;
    };

    // The user's navigation. A reload loads its document anew from the
    // server, as anywhere; the others load what they name.
    enum class Navigation { Reload, Other };

    // The page asks for a box at `now` (seconds, monotonic); `canWait`: the
    // user can answer it where it would show. True: show it, then call
    // boxAnswered() once it is answered; false: it is answered at once.
    bool boxAsked(double now, bool canWait, Steps& steps);
    Steps boxAnswered();

    Steps navigationAsked(Navigation navigation, const Page& page);

    void loadStarted();
    // The address moved: a new document's commit while one loads, else a
    // navigation inside the document (a fragment, a pushed entry). The
    // engine tells neither at once as a navigation runs: the load starts, or
    // the address moves, only later.
    void addressChanged(bool loading);
    void loadEnded();
    // The engine refused the navigation the user asked for: no new document
    // comes. The engine tells it before the load it reports for it starts.
    void navigationRefused();

    Steps shown();
    Steps hidden();
    void paused(bool frozen);
    Steps dropDue();
    Steps restDue(const Page& page);

    // Every box from now on is answered at once.
    Steps refuse();
    // As refuse(), and the page goes: at once unless a box is on the stack.
    // Returns whether the page may be deleted now.
    bool release(Steps& steps);

    bool isFlood() const { return flood_.isFlood(); }
    bool isPaused() const { return paused_; }
    bool isReleased() const { return released_; }
    // Boxes the page's documents asked for, answered or not.
    int boxesAsked() const { return boxesAsked_; }
    // A user's navigation waits for its new document.
    bool isLeaving() const { return leaving_; }

private:
    void answeredUnseen(double now, Steps& steps);
    void dropDocument(Steps& steps);
    void endLeaving();

    PageBoxFlood flood_;
    bool inBox_ = false;
    bool refused_ = false;
    bool released_ = false;
    bool paused_ = false;
    bool dropPending_ = false;
    bool pauseRefused_ = false;
    int boxesAsked_ = 0;
    // Boxes asked for since the page was paused.
    int boxesWhilePaused_ = 0;
    // The user's navigation away from a document that showed a box, until
    // the new one commits or the navigation ends.
    bool leaving_ = false;
    bool leavingStarted_ = false;
    // The navigation the user asked for last, for a discard to run again.
    Navigation navigation_ = Navigation::Other;
};

}  // namespace qiv
