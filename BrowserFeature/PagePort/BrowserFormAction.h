#pragma once

#include <QtCore/QUrl>

namespace qiv {

// What the user chose at a form prompt, handed back to the page.
struct BrowserFormAction {
    enum class Kind {
        // Load `url` afresh without sending the form data again.
        ReopenWithoutResubmitting,
        ConfirmPending,
        CancelPending,
        // Send the form of a restored page again.
        ResubmitCurrent,
    };

    static BrowserFormAction reopenWithoutResubmitting(QUrl url) {
        return {Kind::ReopenWithoutResubmitting, std::move(url)};
    }
    static BrowserFormAction confirmPending() { return {Kind::ConfirmPending, {}}; }
    static BrowserFormAction cancelPending() { return {Kind::CancelPending, {}}; }
    static BrowserFormAction resubmitCurrent() { return {Kind::ResubmitCurrent, {}}; }

    Kind kind = Kind::CancelPending;
    // ReopenWithoutResubmitting only.
    QUrl url;

    bool operator==(const BrowserFormAction&) const = default;
};

}  // namespace qiv
