#pragma once

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace qiv {

// The one object a page publishes on its web channel, which lives only in the
// application's script world: the resource helper hands it the text of a
// download request. It can do nothing else, and it trusts nothing: the page
// validates and gates every text it passes on. The channel also offers
// QObject's deleteLater(); that asks nothing of it: the object goes only with
// its page. Main thread only.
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

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete) return true;
        return QObject::event(event);
    }

private:
    Receiver receiver_;
};

}  // namespace qiv
