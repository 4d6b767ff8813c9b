#pragma once

#include <QtCore/QUrl>

#include <functional>

namespace qiv {

// Which addresses a settings link may hand to the desktop, and the handing:
// an https address, a mailto: of one plain address and nothing else, or a
// new mail of no address whose one field is its body (the invitation's
// share), so that no query adds a recipient, a header or an attachment in a
// mail program. Everything else is refused: the desktop would hand any
// scheme to whatever claims it.
class ExternalLinkPolicy {
public:
    using OpenURL = std::function<bool(const QUrl&)>;

    // `open`: the application's one opener of outside addresses; empty: the desktop's.
    explicit ExternalLinkPolicy(OpenURL open = {});

    static bool allows(const QUrl& url);
    // Through the opener; false, with nothing opened, for a refused address.
    bool open(const QUrl& url) const;

private:
    OpenURL open_;
};

}  // namespace qiv
