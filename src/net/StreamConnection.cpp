#include "net/StreamConnection.h"

#include "net/ConnectionPolicy.h"
#include "net/MailError.h"
#include "net/PlatformError.h"

#include <QSslSocket>

#include <cstring>

StreamConnection::StreamConnection(const QString& host, int port)
    : m_host(host)
    , m_port(port)
    , m_timeout(ConnectionPolicy::timeout())
    , m_deadline(ConnectionPolicy::deadline(), Qt::PreciseTimer)
    , m_socket(std::make_unique<QSslSocket>())
{
    m_socket->setSslConfiguration(ConnectionPolicy::tlsConfiguration());
    m_socket->setPeerVerifyName(host);
    if (port > 0 && port <= 65535)
        m_socket->connectToHost(host, quint16(port));
}

StreamConnection::~StreamConnection() = default;

int StreamConnection::waitTime() const
{
    if (m_deadline.hasExpired())
        throw MailError::badResponse(QStringLiteral("the server did not finish in time"));
    return int(std::min<qint64>(m_timeout.count(), m_deadline.remainingTime()));
}

void StreamConnection::connectIfNeeded()
{
    if (m_connected && m_socket->state() != QAbstractSocket::ConnectedState)
        failWithSocketError();  // broken or closed earlier: the conversation is over
    if (!m_connected) {
        if (m_port <= 0 || m_port > 65535)
            throw PlatformError(QStringLiteral("invalid port %1").arg(m_port));
        if (!m_socket->waitForConnected(waitTime()))
            failWithSocketError();
        m_connected = true;
    }
    if (m_tlsPending) {
        m_tlsPending = false;
        m_socket->startClientEncryption();
        if (!m_socket->waitForEncrypted(waitTime()))
            failWithSocketError();
    }
}

void StreamConnection::failWithSocketError() const
{
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)
        throw MailError::closed();
    throw PlatformError(m_socket->errorString());
}

void StreamConnection::startSecureConnection()
{
    // Plain bytes that arrived before the handshake were not protected: a man in the middle
    // could have queued them behind the STARTTLS answer. Never hand them out as if they were.
    m_buffer.clear();
    m_start = 0;
    m_searchedUpTo = 0;
    if (m_connected)
        m_socket->readAll();
    m_tlsPending = true;
}

void StreamConnection::readMore()
{
    connectIfNeeded();
    const int wait = waitTime();  // also ends a conversation kept going past its deadline
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(wait)) {
        if (m_socket->bytesAvailable() == 0) {
            waitTime();  // the deadline's error rather than the socket's time-out
            failWithSocketError();
        }
    }
    // Straight into the buffer: a read into a fresh array of maxReadSize bytes would cost an
    // allocation and a copy each time a TLS record arrives.
    const qint64 count = std::min(m_socket->bytesAvailable(), maxReadSize);
    const qsizetype size = m_buffer.size();
    m_buffer.resize(size + qsizetype(count));
    const qint64 read = m_socket->read(m_buffer.data() + size, count);
    m_buffer.resize(size + qsizetype(std::max<qint64>(read, 0)));
}

void StreamConnection::skip(qsizetype count)
{
    m_start += count;
    m_searchedUpTo = m_start;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = m_searchedUpTo = 0;
    } else if (m_start > maxReadSize && m_start > m_buffer.size() / 2) {
        // Drop the skipped front now and then; amortised, each byte is moved at most once more.
        m_buffer.remove(0, m_start);
        m_searchedUpTo -= m_start;
        m_start = 0;
    }
}

qsizetype StreamConnection::lineEnd(qsizetype from, qsizetype maxLength)
{
    const auto tooLong = [maxLength] {
        return MailError::badResponse(QStringLiteral("a line longer than %1 bytes").arg(maxLength));
    };
    receive(from);
    // A search that read more goes on where it stopped; offsets in the buffer survive reading.
    qsizetype searched = m_start + from;
    if (from == 0)
        searched = std::max(searched, m_searchedUpTo);
    for (;;) {
        const qsizetype lineStart = m_start + from;
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        while (searched < size) {
            const void* lf = std::memchr(data + searched, '\n', size_t(size - searched));
            if (!lf)
                break;
            const qsizetype at = static_cast<const char*>(lf) - data;
            if (at > lineStart && data[at - 1] == '\r') {
                if (at - 1 - lineStart > maxLength)
                    throw tooLong();
                return at - 1 - m_start;
            }
            searched = at + 1;
        }
        // Checked before reading more, so the buffer never holds much more than one read past the limit.
        if (size - lineStart > maxLength + 1)
            throw tooLong();
        // A CR at the very end may still be followed by its LF.
        searched = size > lineStart && data[size - 1] == '\r' ? size - 1 : size;
        if (from == 0)
            m_searchedUpTo = searched;
        readMore();
    }
}

void StreamConnection::receive(qsizetype count)
{
    if (m_buffer.size() - m_start >= count)
        return;
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_searchedUpTo = std::max<qsizetype>(m_searchedUpTo - m_start, 0);
        m_start = 0;
    }
    // Grow only with what really arrives: a server may announce any length.
    while (m_buffer.size() - m_start < count)
        readMore();
}

QByteArrayView StreamConnection::received(qsizetype count) const
{
    return QByteArrayView(m_buffer).sliced(m_start, count);
}

QByteArray StreamConnection::readLine(qsizetype maxLength)
{
    const qsizetype end = lineEnd(0, maxLength);
    QByteArray line = received(end).toByteArray();
    skip(end + 2);
    return line;
}

QByteArray StreamConnection::readBytes(qint64 count)
{
    receive(qsizetype(count));
    if (m_start == 0 && m_buffer.size() - count < count) {
        // Hand the buffer itself over and keep the short rest: a large literal is not copied again.
        QByteArray rest = m_buffer.sliced(qsizetype(count));
        m_buffer.truncate(qsizetype(count));
        QByteArray bytes = std::exchange(m_buffer, std::move(rest));
        m_searchedUpTo = 0;
        return bytes;
    }
    QByteArray bytes(m_buffer.constData() + m_start, qsizetype(count));
    skip(qsizetype(count));
    return bytes;
}

void StreamConnection::write(const QByteArray& data)
{
    connectIfNeeded();
    if (m_socket->write(data) != data.size())
        failWithSocketError();
    while (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(waitTime())) {
            waitTime();
            failWithSocketError();
        }
    }
}

void StreamConnection::close()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_socket->disconnectFromHost();
    m_socket->flush();
    m_socket->abort();
}
