#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// What an address field needs of its window's browser session. The session
// implements it (until it exists, tests and the window root stand in); the
// field never resolves text into an address itself. Main thread.
class AddressFieldSession {
public:
    virtual ~AddressFieldSession() = default;

    // The text typed, resolved by the session into an address or a search,
    // in the current tab.
    virtual void submit(const std::string& text) = 0;
    // A search for the query in the current tab.
    virtual void search(const std::string& query) = 0;
    // The address in the current tab, in the foreground, with no opener.
    virtual void open(const QUrl& url) = 0;
    // A new focus request for no field (serial raised by one): the page keeps
    // the keyboard.
    virtual void releaseFocusToPage() = 0;
    // The user is typing in the field: a page is likely soon.
    virtual void preparePage() = 0;

    // Whether the session is the incognito window's.
    virtual bool isIncognito() const = 0;
    // Whether this window can open the incognito window.
    virtual bool canOpenIncognito() const = 0;
    // The address of the text (as typed) for the incognito window: the text
    // as an address, or the search address of the query; none for nothing.
    virtual std::optional<QUrl> incognitoTarget(const std::string& text) const = 0;
    virtual void openInIncognito(const QUrl& url) = 0;
};

}  // namespace qiv
