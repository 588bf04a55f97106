/*
 * Hashes the whole buffer in one call to Qt and turns the 16 digest bytes into text.
 */
#include "net/md5.h"

#include <QCryptographicHash>

namespace net {

std::string Md5HexDigest(const void* data, std::size_t length) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(length)), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

}  // namespace net
