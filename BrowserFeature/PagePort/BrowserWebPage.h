#pragma once

#include "BrowserFeature/PagePort/BrowserFormAction.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <any>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace qiv {

// A page's back/forward list and scroll position in a form only the page type
// that produced it understands; the session stores it and hands it back.
using BrowserPageInteractionState = std::any;

// The live page of one tab. The session drives it and the window hosts its
// view; the page reports back through the events it was made with. Main
// thread only; the asynchronous members resume on the main thread. Nothing
// here throws except translationText(); load failures arrive as reports.
// A page is not used after tearDown().
class BrowserWebPage {
public:
    virtual ~BrowserWebPage() = default;

    // The id it was made for; never changes.
    virtual const std::string& tabID() const = 0;
    // Owned by the page; the same widget for the page's whole life.
    virtual QWidget* view() const = 0;

    // A navigation that counts as the user's: if it does not commit, its end is reported.
    virtual void load(const QUrl& url) = 0;
    // A page made ahead of its first load starts what that load needs (the
    // engine's content process) now, so that a quick typist does not wait for it.
    virtual void readyFirstLoad() {}
    virtual void reload() = 0;
    // Fetches the page and what it loads again, past the cache; a plain reload where the engine has no such thing.
    virtual void reloadBypassingCache() { reload(); }
    // A pending user navigation ends as abandoned.
    virtual void stopLoading() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    virtual std::optional<BrowserPageInteractionState> saveInteractionState() const = 0;
    // False, changing nothing, for a value this page type did not produce.
    virtual bool restoreInteractionState(const BrowserPageInteractionState& state) = 0;

    // Case-insensitive and wrapping around; selects the match. False when none
    // was found or the search failed.
    virtual QCoro::Task<bool> find(QString text, bool backwards) = 0;
    virtual void clearFind() = 0;

    // Plays media or captures from the camera or the microphone.
    virtual bool isMediaActive() const = 0;
    virtual void performFormAction(const BrowserFormAction& action) = 0;

    // 1.0 is 100 %; applied as given.
    virtual double zoom() const = 0;
    virtual void setZoom(double zoom) = 0;

    virtual void printPage() = 0;
    // The whole page as one PDF document; none when rendering failed.
    virtual QCoro::Task<std::optional<QByteArray>> pdfData() = 0;
    // The trimmed selection, else the page's visible text, at most 6000
    // characters. Throws when the page's script cannot run; a page type that
    // cannot read its text throws the network error.
    virtual QCoro::Task<QString> translationText();

    // Releases everything held in the engine and detaches the view; no report follows.
    virtual void tearDown() = 0;
};

}  // namespace qiv
