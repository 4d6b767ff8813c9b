#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace qiv {

// Sends a form again exactly as the page sent it, for a submission the page
// held back until the user agreed. The engine tells a navigation's address
// only, not its method or body, so a recorder in the application's script
// world of each top-level document notes every form submission there as it
// is built (method, action, encoding, target frame and every entry, the
// pressed button's included). Held back, that record is kept; on the user's
// yes it goes out as a form of its own with the same entries. The document's
// own scripts see neither the record nor the recorder.
namespace FormSubmissionScript {

// Runs at the creation of each top-level document.
QString recorder();

// Keeps the last submission recorded for the same address (origin and path;
// a GET form puts its entries in the query), or nothing.
QString hold(const QUrl& target);

// Sends the kept submission for that address; evaluates to true when it went,
// false when there was none to send.
QString send(const QUrl& target);

}  // namespace FormSubmissionScript

}  // namespace qiv
