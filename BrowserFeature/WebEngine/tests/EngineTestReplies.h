#pragma once

#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <string>

namespace qiv::test {

// What the loopback server answers the engine's end-to-end pages with.

inline ServerReply htmlReply(const std::string& body) {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body = body;
    return reply;
}

// A plain picture of the given size.
inline ServerReply pngReply(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ServerReply reply;
    reply.headers = {{"Content-Type", "image/png"}};
    reply.body = bytes.toStdString();
    return reply;
}

}  // namespace qiv::test
