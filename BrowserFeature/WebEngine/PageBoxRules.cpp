#include "BrowserFeature/WebEngine/PageBoxRules.h"

namespace qiv {

bool PageBoxRules::boxAsked(double now, bool canWait, Steps& steps) {
    ++boxesAsked_;
    // One box at a time, and none where no one can answer it: it would hold
    // every page of every window. Nor one of a page paused, or left.
    if (refused_ || inBox_) return false;
    if (leaving_ || paused_ || flood_.isFlood() || !canWait) {
        answeredUnseen(now, steps);
        return false;
    }
    flood_.seen();
    inBox_ = true;
    return true;
}

PageBoxRules::Steps PageBoxRules::boxAnswered() {
    inBox_ = false;
    // The engine's call returns first; it may still use the page.
    if (released_) return {Step::DeleteLater};
    return {};
}

void PageBoxRules::answeredUnseen(double now, Steps& steps) {
    // Paused, the page still asks: it loops inside one task, which no pause
    // stops. The few boxes on their way as it was paused are let through.
    if (paused_ && ++boxesWhilePaused_ > PageBoxFlood::limit) {
        if (!dropPending_) steps.push_back(Step::DropLater);
        dropPending_ = true;
        return;
    }
    // Once, as the page becomes a flood; a flood hidden later rests then.
    const bool wasFlood = flood_.isFlood();
    const bool flood = flood_.unseen(now);
    if (flood && leaving_) {
        if (!dropPending_) steps.push_back(Step::DropLater);
        dropPending_ = true;
    } else if (flood && !wasFlood) {
        steps.push_back(Step::RestLater);
    }
}

PageBoxRules::Steps PageBoxRules::navigationAsked(Navigation navigation, const Page& page) {
    if (released_) return {};
    endLeaving();
    navigation_ = navigation;
    Steps steps;
    // A document that floods or rests would hold the navigation: it goes first.
    if (paused_ || flood_.isFlood() || !page.active) {
        leaving_ = true;
        dropDocument(steps);
        endLeaving();
        return steps;
    }
    // The user answered it by leaving; the engine's call returns once this
    // has, and the document may go on asking until the new one commits.
    if (inBox_) {
        leaving_ = true;
        steps.push_back(Step::DismissBox);
    }
    steps.push_back(Step::Navigate);
    return steps;
}

void PageBoxRules::dropDocument(Steps& steps) {
    dropPending_ = false;
    steps.push_back(Step::Discard);
    // Paused: the cover stays and brings the page back.
    if (!leaving_) return;
    // The user's navigation goes on, on a page that runs again.
    if (paused_) steps.push_back(Step::RemoveCover);
    paused_ = false;
    flood_.reset();
    boxesWhilePaused_ = 0;
    leavingStarted_ = false;
    // A discarded page that runs again loads its document as it last had
    // it, from the cache, over any reload asked for before: a reload runs on
    // the page running again. Any other navigation runs first, or the page
    // would load the old document anew.
    if (navigation_ == Navigation::Reload) {
        steps.push_back(Step::Activate);
        steps.push_back(Step::Navigate);
    } else {
        steps.push_back(Step::Navigate);
        steps.push_back(Step::Activate);
    }
}

void PageBoxRules::endLeaving() {
    leaving_ = false;
    leavingStarted_ = false;
}

void PageBoxRules::loadStarted() {
    // A new document may ask again.
    flood_.reset();
    pauseRefused_ = false;
    if (leaving_) leavingStarted_ = true;
}

void PageBoxRules::addressChanged(bool loading) {
    // The engine moves the address at a new document's commit; one at the
    // same address is known only once loaded. Without a load, the navigation
    // stayed in the document: no new one is on its way.
    if (leavingStarted_ || !loading) endLeaving();
}

void PageBoxRules::loadEnded() {
    endLeaving();
}

void PageBoxRules::navigationRefused() {
    // Once the new document loads, a refusal is another navigation's.
    if (!leavingStarted_) endLeaving();
}

PageBoxRules::Steps PageBoxRules::shown() {
    if (!paused_) return {Step::RestLater};
    // A visible page runs (the engine's rule). The user is here, or its tab
    // was shown anew: its boxes may wait again.
    paused_ = false;
    flood_.reset();
    return {Step::Activate, Step::RemoveCover};
}

PageBoxRules::Steps PageBoxRules::hidden() {
    return {Step::RestLater};
}

void PageBoxRules::paused(bool frozen) {
    // Refused, it would be asked again as it shows again, and again.
    pauseRefused_ = !frozen;
    if (!frozen) return;
    paused_ = true;
    boxesWhilePaused_ = 0;
}

PageBoxRules::Steps PageBoxRules::dropDue() {
    Steps steps;
    // A navigation meanwhile has dropped the document already.
    if (dropPending_ && !released_) dropDocument(steps);
    dropPending_ = false;
    return steps;
}

PageBoxRules::Steps PageBoxRules::restDue(const Page& page) {
    if (!flood_.isFlood() || released_ || !page.active) return {};
    // A hidden page is reloaded when shown.
    if (!page.visible) return {Step::Discard};
    if (page.viewShown && !pauseRefused_) return {Step::Pause};
    return {};
}

PageBoxRules::Steps PageBoxRules::refuse() {
    refused_ = true;
    if (inBox_) return {Step::DismissBox};
    return {};
}

bool PageBoxRules::release(Steps& steps) {
    refused_ = true;
    released_ = true;
    endLeaving();
    if (!inBox_) return true;
    steps.push_back(Step::DismissBox);
    return false;
}

}  // namespace qiv
