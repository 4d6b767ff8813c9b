#pragma once

#include "BrowserFeature/Views/Suggestions/AddressFieldSession.h"

namespace qiv {

class BrowserSession;

// The address field's calls on a window's real browser session: everything
// opens in the current tab, in the foreground, and giving the keyboard back
// is a focus request for no field. The session must outlive it.
class BrowserAddressFieldSession final : public AddressFieldSession {
public:
    explicit BrowserAddressFieldSession(BrowserSession& session) : session_(session) {}

    void submit(const std::string& text) override;
    void search(const std::string& query) override;
    void open(const QUrl& url) override;
    void releaseFocusToPage() override;
    void preparePage() override;
    bool isIncognito() const override;
    bool canOpenIncognito() const override;
    std::optional<QUrl> incognitoTarget(const std::string& text) const override;
    void openInIncognito(const QUrl& url) override;

private:
    BrowserSession& session_;
};

}  // namespace qiv
