/*
 * Runs one IMAP conversation. Each command gets a fresh tag, is written, and is followed by a loop
 * that reads whole responses until the tagged completion. Untagged responses go to a callback or
 * are parsed into IMAPResponse trees. readResponse gathers a response together with its literals
 * in the connection buffer, and the Response it returns frees those bytes when destroyed, so each
 * one must be finished with before the next read. A non-OK completion throws MailError::server.
 * Selecting, fetching, searching, moving and appending all build on run and pick the untagged
 * answers they expect.
 */
#include "net/IMAPClient.h"

#include "net/FetchItems.h"
#include "net/IMAPParser.h"
#include "net/LineBreakGuard.h"
#include "net/MailError.h"

#include <limits>

namespace {

// RECEIVED is fetched so ItemFields can find the sender IP.
const QByteArray headerFields =
    "FROM TO CC SUBJECT DATE MESSAGE-ID IN-REPLY-TO REFERENCES REPLY-TO AUTHENTICATION-RESULTS RECEIVED";

// {3, 7, 9} gives "3,7,9"; an empty vector gives an empty set.
QByteArray uidSet(const std::vector<qint64>& uids)
{
    QByteArray set;
    for (qint64 uid : uids) {
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(uid);
    }
    return set;
}

// Whether `response` is the tagged completion for `tag`; fails unless its status is OK
// (in any letter case), carrying the server's words.
bool completes(QByteArrayView response, const QByteArray& tag)
{
    // The tag must be followed by a space, so tag "L1" does not match "L12 OK".
    if (response.size() <= tag.size() || !response.startsWith(tag) || response[tag.size()] != ' ')
        return false;
    const QByteArrayView status = response.sliced(tag.size() + 1);
    // Setting bit 0x20 lower-cases ASCII letters, so "OK" and "ok" pass, while "NO ..." or "BAD
    // ..." throw with the server's text.
    if (status.size() < 2 || (status[0] | 0x20) != 'o' || (status[1] | 0x20) != 'k')
        throw MailError::server(QString::fromUtf8(status));
    return true;
}

bool isSearch(const IMAPResponse& response)
{
    return !response.empty() && response[0].is(u"SEARCH");
}

}  // namespace

IMAPClient::IMAPClient(const QString& host, int port)
    : m_conn(host, port)
    , m_port(port)
{
    // Port 143 starts in plain text and upgrades in open().
    if (port != 143)
        m_conn.startSecureConnection();
}

std::optional<qint64> IMAPClient::literalLength(QByteArrayView line)
{
    return IMAPParser::literalLength(line);
}

QByteArray IMAPClient::quoted(const QString& text, const QString& what)
{
    refuseLineBreaks(text, what);
    QByteArray bytes = text.toUtf8();
    // Backslashes are doubled first so the escapes added for quotes are not doubled again: a"b\c
    // becomes "a\"b\\c".
    bytes.replace("\\", "\\\\");
    bytes.replace("\"", "\\\"");
    return '"' + bytes + '"';
}

QByteArray IMAPClient::nextTag()
{
    // Tags run L1, L2, and so on.
    return "L" + QByteArray::number(++m_tagCounter);
}

IMAPClient::Response IMAPClient::readResponse()
{
    qsizetype end = m_conn.lineEnd(0);
    qsizetype lineStart = 0, text = end;
    // While the current line ends by announcing a literal, jump past the literal and its CR LF to
    // the next line.
    while (std::optional<qint64> length = literalLength(m_conn.received(end).sliced(lineStart))) {
        // A length no buffer can hold is read until the server stops, as any other: memory
        // follows the bytes that arrive, not the length announced.
        constexpr qsizetype most = std::numeric_limits<qsizetype>::max();
        // E.g. a line of 20 bytes announcing {5} puts the next line at 20 + 2 + 5 = 27.
        lineStart = *length > most - (end + 2) ? most : end + 2 + qsizetype(*length);
        // This waits until the buffer holds everything up to the start of that next line.
        m_conn.receive(lineStart);
        end = m_conn.lineEnd(lineStart);
        // Literals are mail and may be large; the text between them may not, or a server could
        // grow one response without end from short lines and empty literals.
        text += end - lineStart + 2;
        if (text > StreamConnection::maxLineLength)
            throw MailError::badResponse(QStringLiteral("a response longer than %1 bytes outside its literals").arg(StreamConnection::maxLineLength));
    }
    // end is counted from the start of the buffer, so the Response spans the first line through
    // the last line after a literal.
    return Response(m_conn, end);
}

void IMAPClient::open()
{
    const Response response = readResponse();
    const QByteArrayView greeting = response.bytes();
    // PREAUTH is accepted as a greeting alongside OK.
    if (!greeting.startsWith("* OK") && !greeting.startsWith("* PREAUTH"))
        throw MailError::badResponse(QString::fromUtf8(greeting));
    if (m_port == 143) {
        // The tagged OK to STARTTLS must arrive before the TLS handshake starts.
        run(QByteArray("STARTTLS"));
        m_conn.startSecureConnection();
    }
}

std::vector<IMAPResponse> IMAPClient::command(const QString& text)
{
    refuseLineBreaks(text, QStringLiteral("command"));
    return run(text.toUtf8());
}

std::vector<IMAPResponse> IMAPClient::run(const QByteArray& text)
{
    std::vector<IMAPResponse> untagged;
    run(text, [&untagged](QByteArrayView response) { untagged.push_back(IMAPParser::parseUntagged(response)); });
    return untagged;
}

void IMAPClient::run(const QByteArray& text, const std::function<void(QByteArrayView)>& untagged)
{
    const QByteArray tag = nextTag();
    m_conn.write(tag + ' ' + text + "\r\n");
    // The loop ends only at the completion or when an exception is thrown; continuation lines and
    // untagged lines not starting with "*" are ignored.
    for (;;) {
        const Response response = readResponse();
        if (completes(response.bytes(), tag))
            return;
        if (response.bytes().startsWith('*'))
            untagged(response.bytes().sliced(1));
    }
}

void IMAPClient::login(const QString& user, const QString& password)
{
    run("LOGIN " + quoted(user, QStringLiteral("user name")) + ' ' + quoted(password, QStringLiteral("password")));
}

qint64 IMAPClient::select(const QString& mailbox)
{
    for (const IMAPResponse& response : run("SELECT " + quoted(mailbox, QStringLiteral("mailbox name")))) {
        // The first "* n EXISTS" found gives the count; with none, the result is 0.
        if (response.size() < 2 || !response[1].is(u"EXISTS"))
            continue;
        bool ok = false;
        const qint64 count = response[0].text().value_or(QString()).toLongLong(&ok);
        if (ok)
            return count;
    }
    return 0;
}

std::vector<FetchedHeader> IMAPClient::fetchHeaders(qint64 last, qint64 exists)
{
    std::vector<FetchedHeader> headers;
    fetchHeaders(last, exists, [&headers](FetchedHeader&& header) { headers.push_back(std::move(header)); });
    return headers;
}

void IMAPClient::fetchHeaders(qint64 last, qint64 exists, const std::function<void(FetchedHeader&&)>& each)
{
    if (exists < 1 || last < 1)
        return;
    // E.g. exists 500 and last 50 fetch 451:500, and last 600 fetches 1:500.
    const qint64 start = std::max<qint64>(exists - last + 1, 1);
    // BODY.PEEK leaves \Seen unset.
    run("FETCH " + QByteArray::number(start) + ':' + QByteArray::number(exists) + " (UID FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS ("
            + headerFields + ")])",
        [&](QByteArrayView response) {
            // Answers are checked against the requested range, so unrelated FETCH updates are
            // dropped.
            if (std::optional<FetchedHeader> header = FetchedHeader::read(response, start, exists))
                each(std::move(*header));
        });
}

QByteArray IMAPClient::fetchMessage(qint64 uid)
{
    // RFC 3501 §6.4.8: every answer to a UID FETCH names its UID. Answers for other messages
    // (unasked, or a hostile server's) come first at times and are not this message.
    for (const IMAPResponse& response : run("UID FETCH " + QByteArray::number(uid) + " (BODY.PEEK[])")) {
        const std::optional<std::vector<FetchItem>> items = fetchItems(response);
        if (!items)
            continue;
        const IMAPValue* body = nullptr;
        bool forThisMessage = false;
        for (const FetchItem& item : *items) {
            if (item.name == u"UID") {
                bool ok = false;
                // The last UID item in the response decides whether it is for this message.
                forThisMessage = item.value.get().text().value_or(QString()).toLongLong(&ok) == uid && ok;
            }
            else if (!body && item.name.startsWith(u"BODY["))
                body = &item.value.get();
        }
        if (body && forThisMessage)
            return body->bytes();
    }
    throw MailError::badResponse(QStringLiteral("message %1 not found").arg(uid));
}

void IMAPClient::markSeen(qint64 uid)
{
    // .SILENT stops the server from echoing the new flags in a FETCH.
    run("UID STORE " + QByteArray::number(uid) + " +FLAGS.SILENT (\\Seen)");
}

std::optional<QString> IMAPClient::findMailbox(const std::vector<IMAPResponse>& listResponses,
                                               const QString& specialUse, const QStringList& commonNames)
{
    std::vector<QString> names;
    for (const IMAPResponse& response : listResponses) {
        // In a LIST answer, [1] holds the attributes and [3] the name.
        if (response.size() < 4 || !response[0].is(u"LIST"))
            continue;
        const std::optional<QString> name = response[3].text();
        if (!name)
            continue;
        for (const IMAPValue& attribute : response[1].items()) {
            // The attribute is lower-cased before comparing, so specialUse must be given in lower
            // case, as "\sent" is.
            if (attribute.text().value_or(QString()).toLower() == specialUse)
                return name;
        }
        names.push_back(*name);
    }
    // The order of commonNames, not the LIST order, decides the fallback.
    for (const QString& common : commonNames) {
        for (const QString& name : names) {
            if (name.compare(common, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> IMAPClient::listMailbox(const QString& specialUse, const QStringList& commonNames)
{
    // This lists every mailbox.
    return findMailbox(run(QByteArray("LIST \"\" \"*\"")), specialUse, commonNames);
}

std::optional<QString> IMAPClient::sentMailbox()
{
    static const QStringList common = {
        QStringLiteral("Sent Messages"), QStringLiteral("Sent"), QStringLiteral("Gesendet"),
        QStringLiteral("Gesendete Objekte"), QStringLiteral("INBOX.Sent"), QStringLiteral("Sent Items"),
    };
    return listMailbox(QStringLiteral("\\sent"), common);
}

std::optional<QString> IMAPClient::trashMailbox()
{
    static const QStringList common = {
        QStringLiteral("Deleted Messages"), QStringLiteral("Trash"), QStringLiteral("Papierkorb"),
        QStringLiteral("Gelöschte Objekte"), QStringLiteral("[Gmail]/Trash"), QStringLiteral("INBOX.Trash"),
        QStringLiteral("Deleted Items"),
    };
    return listMailbox(QStringLiteral("\\trash"), common);
}

void IMAPClient::expunge(const QByteArray& set)
{
    run("UID STORE " + set + " +FLAGS.SILENT (\\Deleted)");
    // RFC 4315 §2.1: UID EXPUNGE removes only this set, not mail other clients flagged \Deleted.
    try {
        run("UID EXPUNGE " + set);
    } catch (const MailError& e) {
        // Only a server refusal falls back; stream errors propagate.
        if (!std::holds_alternative<MailError::Server>(e.which()))
            throw;
        // Plain EXPUNGE removes every \Deleted message in the mailbox, not just this set.
        run(QByteArray("EXPUNGE"));
    }
}

void IMAPClient::moveToTrash(const std::vector<qint64>& uids)
{
    if (uids.empty())
        return;
    const QByteArray set = uidSet(uids);
    const std::optional<QString> trash = trashMailbox();
    // With no trash mailbox, the messages are deleted outright.
    if (!trash) {
        expunge(set);
        return;
    }
    const QByteArray target = quoted(*trash, QStringLiteral("mailbox name"));
    try {
        run("UID MOVE " + set + ' ' + target);
        return;
    } catch (const std::exception&) {
        // Servers without MOVE (RFC 6851) answer BAD; copy and expunge instead.
    }
    run("UID COPY " + set + ' ' + target);
    expunge(set);
}

std::vector<qint64> IMAPClient::searchText(const QString& text)
{
    std::vector<qint64> uids;
    for (const IMAPResponse& response : run("UID SEARCH TEXT " + quoted(text, QStringLiteral("search text")))) {
        if (!isSearch(response))
            continue;
        // Entry 0 is SEARCH, and the rest are UIDs.
        for (size_t i = 1; i < response.size(); ++i) {
            bool ok = false;
            const qint64 uid = response[i].text().value_or(QString()).toLongLong(&ok);
            if (ok)
                uids.push_back(uid);
        }
    }
    return uids;
}

bool IMAPClient::searchMessageID(const QString& messageID)
{
    const QByteArray id = quoted(messageID, QStringLiteral("Message-ID"));
    for (const IMAPResponse& response : run("UID SEARCH HEADER MESSAGE-ID " + id)) {
        // Any number after SEARCH counts as a match.
        if (isSearch(response) && response.size() > 1)
            return true;
    }
    return false;
}

void IMAPClient::append(const QString& mailbox, const QByteArray& message)
{
    const QByteArray name = quoted(mailbox, QStringLiteral("mailbox name"));
    const QByteArray tag = nextTag();
    // This sends a synchronizing literal: the message bytes follow only after the server's "+"
    // continuation.
    m_conn.write(tag + " APPEND " + name + " (\\Seen) {" + QByteArray::number(message.size()) + "}\r\n");
    bool sent = false;
    for (;;) {
        const Response response = readResponse();
        // Only the first "+" sends the message; a later one is ignored.
        if (!sent && response.bytes().startsWith('+')) {
            m_conn.write(message);
            m_conn.write("\r\n");
            sent = true;
        } else if (completes(response.bytes(), tag)) {
            return;
        }
    }
}

void IMAPClient::logout() noexcept
{
    try {
        run(QByteArray("LOGOUT"));
    } catch (...) {
        // BYE, a closed stream or a time-out: the conversation is over either way.
    }
    // The connection closes even if LOGOUT failed.
    m_conn.close();
}
