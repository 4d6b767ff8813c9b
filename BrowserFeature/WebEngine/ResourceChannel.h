#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace qiv {

// The one object a page publishes on its web channel, which lives only in the
// application's script world: the resource helper hands it the text of a
// download request. It can do nothing else, and it trusts nothing: the page
// validates and gates every text it passes on. Main thread only.
class ResourceChannel final : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QString& text)>;

    // The name the helper finds it under.
    static constexpr const char* channelName = "qivResource";

    explicit ResourceChannel(Receiver receiver, QObject* parent = nullptr)
        : QObject(parent), receiver_(std::move(receiver)) {}

    Q_INVOKABLE void request(const QString& text) {
        if (receiver_) receiver_(text);
    }

    void close() { receiver_ = nullptr; }

private:
    Receiver receiver_;
};

}  // namespace qiv
