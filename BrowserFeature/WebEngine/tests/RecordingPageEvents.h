#pragma once

#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"

#include <QtCore/QString>

#include <string>
#include <vector>

namespace qiv::test {

// Every report of a page as one line, in order: "update loading 0.1",
// "commit <url>", "end failed <url>", "fail <reason> <url>", ...
class RecordingPageEvents final : public BrowserWebPageEvents {
public:
    BrowserWebPageEventsLink link() { return {this, lifetime_.watch()}; }

    std::vector<std::string> lines;
    std::vector<BrowserPageUpdate> updates;
    std::vector<BrowserPageError> errors;

    // The lines that start with `prefix`.
    std::vector<std::string> linesStarting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    // Lines other than updates.
    std::vector<std::string> reports() const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.rfind("update", 0) != 0) found.push_back(line);
        return found;
    }

    void pageDidUpdate(const std::string&, const BrowserPageUpdate& update) override {
        updates.push_back(update);
        lines.push_back(update.isLoading ? "update loading" : "update idle");
    }
    void pageUserNavigationDidEnd(const std::string&, const BrowserUserNavigationEnd& end) override {
        lines.push_back(end.kind == BrowserUserNavigationEnd::Kind::Failed
                            ? "end failed " + (end.url ? end.url->toString().toStdString() : std::string("-"))
                            : "end abandoned");
    }
    void pageDidCommit(const std::string&, const QUrl& url) override {
        lines.push_back("commit " + url.toString().toStdString());
    }
    void pageDidChangeSameDocumentURL(const std::string&, const QUrl& url) override {
        lines.push_back("same-document " + url.toString().toStdString());
    }
    void pageRequestsFormConfirmation(const std::string&, BrowserFormPromptKind kind) override {
        lines.push_back(kind == BrowserFormPromptKind::InsecureSubmission ? "form insecure" : "form resubmission");
    }
    void pageDidNotSendForm(const std::string&) override { lines.push_back("form not sent"); }
    void pageBlockedResubmissionDuringRestore(const std::string&) override { lines.push_back("form blocked"); }
    void pageRequestsNewTab(const std::string&, const QUrl& url, bool background) override {
        lines.push_back(std::string(background ? "new-tab background " : "new-tab foreground ") +
                        url.toString().toStdString());
    }
    void pageRequestsExternalOpen(const std::string&, const QUrl& url) override {
        lines.push_back("external " + url.toString().toStdString());
    }
    void pageDidFail(const std::string&, const BrowserPageError& error) override {
        errors.push_back(error);
        lines.push_back("fail " + error.reason() + " " +
                        (error.url() ? error.url()->toString().toStdString() : std::string("-")));
    }
    void pageDidTurnNavigationIntoDownload(const std::string&, const std::optional<QUrl>&) override {
        lines.push_back("download");
    }
    void pageContentProcessDidTerminate(const std::string&) override { lines.push_back("terminated"); }
    void pageDidReceiveFindCommand(const std::string&, BrowserFindCommand) override { lines.push_back("find"); }

private:
    LifetimeGuard lifetime_;
};

}  // namespace qiv::test
