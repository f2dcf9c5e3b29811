/*
 * Builds mail items from fetched IMAP headers and moves them to and from the JSON cache.
 * fromFetched reads the header block once through ItemFields and takes the date from INTERNALDATE
 * when the server sent one, otherwise from the Date field. It adds sender-check hints and the
 * sender IP only for received mail, which is mail with no mailbox. toJson and fromJson round-trip
 * each other: dates are stored as seconds since 2001 UTC, and optional members are written only
 * when set and accepted when absent. fromJson rejects the whole object if any field has the wrong
 * type or uid or date is out of range.
 */
#include "core/MailItem.h"

#include "content/Ascii.h"
#include "content/MIMEHeaders.h"
#include "content/SenderChecks.h"
#include "core/Account.h"
#include "core/ItemFields.h"
#include "net/FetchedHeader.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// Dates in cache.json count seconds from the start of 2001 (UTC), with fraction.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Whether a flag lower-cases to \seen; only ASCII letters do (the Kelvin sign's "k" aside).
bool isSeen(const QStringList& flags)
{
    return std::any_of(flags.begin(), flags.end(), [](const QString& flag) {
        // The size test comes first so std::equal never reads past the five-character literal;
        // only the flag side is lowered, so "\Seen" and "\SEEN" both match.
        return flag.size() == 5 && std::equal(flag.begin(), flag.end(), u"\\seen", [](QChar c, char16_t lower) {
                   return MIME::lowerAscii(c.unicode()) == lower;
               });
    });
}

// Only the QString and bool specializations below are defined, so calling this with any other type
// fails at link time.
template <class T> bool read(const QJsonObject& o, const char* key, T& out);

template <> bool read(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // On a type mismatch out still receives the converted default (an empty string), and the
    // caller must rely on the return value.
    out = v.toString();
    return v.isString();
}

template <> bool read(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // As with the string reader, out gets false on a mismatch, and only the return value shows the
    // failure.
    out = v.toBool();
    return v.isBool();
}

// Absent is fine; present with another type is not.
bool readOptional(const QJsonObject& o, const char* key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent key leaves out untouched, so a default MailItem keeps nullopt.
    if (v.isUndefined())
        return true;
    // A JSON null is not undefined, so "toName": null fails here rather than counting as absent.
    out = v.toString();
    return v.isString();
}

bool readOptional(const QJsonObject& o, const char* key, std::optional<QStringList>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return false;
    QStringList list;
    for (const QJsonValue& element : v.toArray()) {
        // One non-string element rejects the whole list, and out is left unset.
        if (!element.isString())
            return false;
        list.append(element.toString());
    }
    out = list;
    return true;
}

}  // namespace

MailItem MailItem::fromFetched(const Account& account, const FetchedHeader& fetched,
                               const std::optional<QString>& mailbox)
{
    // A mailbox is given only for outgoing mail, so its absence marks the item as received.
    const bool received = !mailbox;
    // Sender checks are read only for received mail, and Date is decoded only when INTERNALDATE is
    // missing.
    ItemFields fields = ItemFields::read(fetched.headers, received, !fetched.internalDate);
    MailItem item;
    item.accountID = account.id;
    item.uid = fetched.uid;
    item.mailbox = mailbox;
    item.messageID = std::move(fields.messageID);
    item.fromName = std::move(fields.from.name);
    item.fromEmail = std::move(fields.from.email);
    item.toName = std::move(fields.to.name);
    item.toEmail = std::move(fields.to.email);
    item.replyTo = std::move(fields.replyTo);
    item.subject = std::move(fields.subject);
    // INTERNALDATE is used first, then the parsed Date field, then the current UTC time if Date is
    // missing or does not parse.
    if (fetched.internalDate)
        item.date = *fetched.internalDate;
    else
        item.date = MIME::date(fields.date.value_or(QString())).value_or(QDateTime::currentDateTimeUtc());
    item.seen = isSeen(fetched.flags);
    item.references = std::move(fields.references);
    if (received) {
        const QStringList hints =
            MIME::entropyHints(fields.authentication, item.fromName, item.fromEmail, item.replyTo, item.subject);
        // Empty hints stay nullopt, so toJson omits the key instead of writing an empty array.
        if (!hints.isEmpty())
            item.hints = hints;
        item.ip = std::move(fields.senderIP);
    }
    return item;
}

QString MailItem::id() const
{
    QString id;
    // 4 is for "out|"; 23 is "uid" plus at most 20 characters for a signed 64-bit number.
    id.reserve(4 + accountID.size() + 1 + (messageID.isEmpty() ? 23 : messageID.size()));
    // The prefix keeps a sent copy and a received copy with the same Message-ID apart.
    if (mailbox)
        id += u"out|";
    id += accountID;
    id += u'|';
    // Without a Message-ID the UID stands in, e.g. account "a" and uid 42 give "a|uid42", while a
    // sent item gives "out|a|<x@y>".
    if (messageID.isEmpty()) {
        id += u"uid";
        id += QString::number(uid);
    } else {
        id += messageID;
    }
    return id;
}

QString MailItem::displayFrom() const
{
    // Sent items show the recipient: toName when it is non-empty, else toEmail, else just the
    // arrow.
    if (mailbox) {
        const QString recipient = toName && !toName->isEmpty() ? *toName : toEmail.value_or(QString());
        return QStringLiteral("→ ") + recipient;
    }
    return fromName.isEmpty() ? fromEmail : fromName;
}

QString MailItem::domain() const
{
    return domainOf(fromEmail);
}

// The last of the pieces between at signs that is not empty.
QString MailItem::domainOf(const QString& address)
{
    qsizetype end = address.size();
    // Trailing at signs are dropped first, so "user@host@" gives "host" and "@@@" gives an empty
    // string.
    while (end > 0 && address[end - 1] == u'@')
        --end;
    if (end == 0)
        return QString();
    const qsizetype start = address.lastIndexOf(u'@', end - 1) + 1;
    return address.sliced(start, end - start).toLower();
}

QJsonObject MailItem::toJson() const
{
    QJsonObject o{
        {"accountID", accountID},
        {"uid", uid},
        {"messageID", messageID},
        {"fromName", fromName},
        {"fromEmail", fromEmail},
        {"replyTo", replyTo},
        {"subject", subject},
        {"date", double(referenceDate.msecsTo(date)) / 1000.0},
        {"seen", seen},
        {"references", references},
    };
    if (mailbox)
        o.insert("mailbox", *mailbox);
    if (toName)
        o.insert("toName", *toName);
    if (toEmail)
        o.insert("toEmail", *toEmail);
    if (hints)
        o.insert("hints", QJsonArray::fromStringList(*hints));
    if (ip)
        o.insert("ip", *ip);
    return o;
}

std::optional<MailItem> MailItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    MailItem item;
    // JSON numbers arrive as doubles, so uid and date are range-checked below before conversion.
    const QJsonValue uid = o.value(QLatin1String("uid"));
    const QJsonValue date = o.value(QLatin1String("date"));
    // The chain stops at the first field that is missing or has the wrong type.
    const bool ok = read(o, "accountID", item.accountID) && read(o, "messageID", item.messageID)
                    && read(o, "fromName", item.fromName) && read(o, "fromEmail", item.fromEmail)
                    && read(o, "replyTo", item.replyTo) && read(o, "subject", item.subject)
                    && read(o, "seen", item.seen) && read(o, "references", item.references)
                    && readOptional(o, "mailbox", item.mailbox) && readOptional(o, "toName", item.toName)
                    && readOptional(o, "toEmail", item.toEmail) && readOptional(o, "hints", item.hints)
                    && readOptional(o, "ip", item.ip) && uid.isDouble() && date.isDouble();
    const std::optional<qint64> uidValue = uidFromJson(uid.toDouble());
    const std::optional<QDateTime> dateValue = dateFromJson(date.toDouble());
    // The item is returned only when every field read passed and both numbers converted.
    if (!ok || !uidValue || !dateValue)
        return std::nullopt;
    item.uid = *uidValue;
    item.date = *dateValue;
    return item;
}

// Both must fit before converting: converting a double that the integer cannot hold is undefined.
std::optional<qint64> MailItem::uidFromJson(double number)
{
    // The negated test also rejects NaN; 9e15 is below 2^53, so every integer that passes is held
    // exactly. Fractions such as 3.5 fail.
    if (!(std::abs(number) < 9.0e15) || number != std::trunc(number))
        return std::nullopt;
    return qint64(number);
}

std::optional<QDateTime> MailItem::dateFromJson(double seconds)
{
    // This also rejects NaN; 1e12 seconds is 1e15 ms, well inside long long.
    if (!(std::abs(seconds) < 1.0e12))
        return std::nullopt;
    // Rounds to the nearest millisecond, e.g. 1.5 becomes 1500 ms after the reference date.
    return referenceDate.addMSecs(std::llround(seconds * 1000.0));
}

size_t qHash(const MailItem& item, size_t seed) noexcept
{
    // Absent optionals hash as empty values, so an absent field and an empty one hash alike.
    return qHashMulti(seed, item.accountID, item.uid, item.messageID, item.fromName, item.fromEmail, item.replyTo,
                      item.subject, item.date, item.seen, item.references, item.mailbox.value_or(QString()),
                      item.toName.value_or(QString()), item.toEmail.value_or(QString()),
                      item.hints.value_or(QStringList()), item.ip.value_or(QString()));
}
