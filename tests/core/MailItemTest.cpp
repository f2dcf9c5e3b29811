/*
 * Checks how MailItem is built from fetched IMAP headers and how it goes to and from JSON.
 * fromFetched gets a fixed account, a FetchedHeader and an optional mailbox; the tests read back
 * its id, display fields, domain, seen flag, date, sender hints and IP. One data-driven case runs
 * the same header blocks through the separate MIME readers and requires the item to agree with
 * each of them, with and without a Sent mailbox or INTERNALDATE. The JSON cases round-trip items
 * through compact text, reject malformed members and pin the date's epoch.
 */
#include "content/MIMEHeaders.h"
#include "content/MIMEText.h"
#include "content/SenderChecks.h"
#include "core/Account.h"
#include "core/MailItem.h"
#include "net/FetchedHeader.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Every expected id starts with "a4" from this account, and its address is the one the To header
// carries in the sender-check case.
Account account()
{
    Account a;
    a.id = "a4";
    a.email = "me@example.org";
    return a;
}

// The default UID of 512 is why items without a Message-ID expect ids ending in "uid512".
FetchedHeader fetched(const QByteArray& headers, qint64 uid = 512, const QStringList& flags = {},
                      std::optional<QDateTime> internalDate = std::nullopt)
{
    return {uid, flags, internalDate, headers};
}

// Only the account and UID are set. The JSON cases start from this item's object and change one
// member at a time.
MailItem minimal()
{
    MailItem item;
    item.accountID = "a4";
    item.uid = 7;
    return item;
}

}  // namespace

class MailItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fields_data();
    void fields();
    void date();
    void senderChecksOnlyForReceivedMail();
    void oneWalkReadsWhatEachReaderReads_data();
    void oneWalkReadsWhatEachReaderReads();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonRejects_data();
    void jsonRejects();
    void jsonDateCountsFrom2001();
};

// Each row gives the expected id, display name, sender domain and seen state. The id is the
// account, a bar, then the Message-ID or "uid" plus the UID, with "out|" in front for a sent copy.
void MailItemTest::fields_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("displayFrom");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("seen");

    QTest::newRow("no Message-ID: id by UID") << QByteArray("From: a@b.example\r\n") << QStringList() << false
                                             << "a4|uid512" << "a@b.example" << "b.example" << false;
    // A sent copy shows "→ " and the recipient instead of the sender, and has an empty domain.
    QTest::newRow("sent copy without Message-ID") << QByteArray("To: x@y.example\r\n") << QStringList() << true
                                                 << "out|a4|uid512" << "→ x@y.example" << "" << false;
    // The display name is used when the From has one. The domain is lower-cased: "Mail.Example"
    // gives "mail.example".
    QTest::newRow("Message-ID, name shown") << QByteArray("From: \"Ann Lee\" <ann@Mail.Example>\r\nMessage-ID: <m1@x>\r\n")
                                           << QStringList({"\\SEEN"}) << false << "a4|<m1@x>" << "Ann Lee" << "mail.example" << true;
    // Only the first To address shows: "Bob", not "Carol".
    QTest::newRow("sent with named recipient, first of two")
        << QByteArray("Message-ID: <m2@x>\r\nTo: Bob <bob@x.example>, Carol <carol@x.example>\r\n")
        << QStringList({"\\Flagged"}) << true << "out|a4|<m2@x>" << "→ Bob" << "" << false;
    QTest::newRow("two at signs: domain after the last") << QByteArray("From: <a@b@C.example>\r\n") << QStringList()
                                                       << false << "a4|uid512" << "a@b@C.example" << "c.example" << false;
    QTest::newRow("seen in any letter case") << QByteArray("From: a@b.example\r\n") << QStringList({"\\Recent", "\\sEEn"})
                                            << false << "a4|uid512" << "a@b.example" << "b.example" << true;
    // Flags count as seen only if lower-casing gives exactly "\seen". The long s in the second
    // flag would become s under case folding but stays itself when lower-cased, so it is not a
    // match.
    QTest::newRow("only what lower-cases to \\seen") << QByteArray("From: a@b.example\r\n")
                                                    << QStringList({"\\Seen2", QStringLiteral("\\\u017Feen"), "Seen"}) << false
                                                    << "a4|uid512" << "a@b.example" << "b.example" << false;
    // With no '@', the whole address, lower-cased, stands as the domain.
    QTest::newRow("no at sign: whole address") << QByteArray("From: Postmaster\r\n") << QStringList() << false << "a4|uid512"
                                             << "Postmaster" << "postmaster" << false;
}

void MailItemTest::fields()
{
    QFETCH(QByteArray, headers);
    QFETCH(QStringList, flags);
    QFETCH(bool, sent);
    QFETCH(QString, id);
    QFETCH(QString, displayFrom);
    QFETCH(QString, domain);
    QFETCH(bool, seen);
    // Passing "Sent" as the mailbox makes the item a sent copy; no mailbox means received mail.
    const MailItem item = MailItem::fromFetched(account(), fetched(headers, 512, flags),
                                                sent ? std::optional<QString>("Sent") : std::nullopt);
    QCOMPARE(item.id(), id);
    QCOMPARE(item.displayFrom(), displayFrom);
    QCOMPARE(item.domain(), domain);
    QCOMPARE(item.seen, seen);
}

void MailItemTest::date()
{
    const QDateTime internal(QDate(2024, 7, 17), QTime(8, 1, 2), Qt::UTC);
    const QByteArray dated = "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n";
    // The server's INTERNALDATE wins over the Date header.
    QCOMPARE(MailItem::fromFetched(account(), fetched(dated, 1, {}, internal), std::nullopt).date, internal);
    // With no INTERNALDATE, the Date header is parsed, here as 10:00 UTC on 1 January.
    QCOMPARE(MailItem::fromFetched(account(), fetched(dated), std::nullopt).date,
             QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
    // With neither date available, the item takes the current time, so it must fall between the
    // two clock readings.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = MailItem::fromFetched(account(), fetched("Subject: x\r\n"), std::nullopt).date;
    QVERIFY(now >= before && now <= QDateTime::currentDateTimeUtc());
}

void MailItemTest::senderChecksOnlyForReceivedMail()
{
    const QByteArray headers = "Received: from mx.evil.example (mx.evil.example [8.8.4.4]) by mx.example.org\r\n"
                               "From: \"PayPal\" <service@paypa1-secure.example>\r\n"
                               "Reply-To: <collect@other.example>\r\n"
                               "To: me@example.org\r\n"
                               "Subject: =?UTF-8?B?VmVyaWZ5IHlvdXIgYWNjb3VudA==?=\r\n";
    // The encoded Subject is decoded, Reply-To is reduced to its bare address, and an unnamed To
    // leaves the name empty. The IP comes from the bracketed address in Received, and these
    // headers give at least one hint.
    const MailItem received = MailItem::fromFetched(account(), fetched(headers), std::nullopt);
    QCOMPARE(received.subject, QString("Verify your account"));
    QCOMPARE(received.replyTo, QString("collect@other.example"));
    QCOMPARE(received.toName, QString(""));
    QCOMPARE(received.toEmail, QString("me@example.org"));
    QVERIFY(received.hints && !received.hints->isEmpty());
    QCOMPARE(received.ip, QString("8.8.4.4"));

    // The same headers in the Sent mailbox produce neither hints nor an IP.
    const MailItem sent = MailItem::fromFetched(account(), fetched(headers), QString("Sent"));
    QCOMPARE(sent.hints, std::nullopt);
    QCOMPARE(sent.ip, std::nullopt);

    const MailItem bare = MailItem::fromFetched(account(), fetched("Subject: hi\r\n"), std::nullopt);
    QCOMPARE(bare.toName, QString(""));
    QCOMPARE(bare.toEmail, QString(""));
    // When the checks find nothing, hints is nullopt rather than an empty list.
    QCOMPARE(bare.hints, std::nullopt);
}

// The item is made in one walk over the header block; each field must come out as the reader of
// that field alone gives it.
void MailItemTest::oneWalkReadsWhatEachReaderReads_data()
{
    QTest::addColumn<QByteArray>("headers");

    QTest::newRow("first of each field") << QByteArray("From: a@one.example\r\nSubject: first\r\nFrom: b@two.example\r\n"
                                                       "Subject: second\r\nTo: x@y.example\r\nTo: z@w.example\r\n");
    QTest::newRow("only the first Authentication-Results counts")
        << QByteArray("Authentication-Results: mx; dkim=pass\r\nAuthentication-Results: mx; dmarc=fail\r\n");
    QTest::newRow("a failure in the first") << QByteArray("From: a@b.example\r\nAuthentication-Results: mx;\r\n spf=FAIL\r\n");
    QTest::newRow("public address in the second Received only")
        << QByteArray("Received: from a (a [10.0.0.1]) by b\r\nReceived: from c (c [8.8.8.8]) by d\r\n"
                      "Received: from e (e [9.9.9.9]) by f\r\n");
    QTest::newRow("checks after every kept field")
        << QByteArray("From: \"PayPal\" <pp@evil.example>\r\nTo: me@example.org\r\nReply-To: r@other.example\r\n"
                      "Message-ID: <m@x>\r\nSubject: Verify your account\r\nReferences: <r@x>\r\n"
                      "Authentication-Results: mx; dmarc=fail\r\nReceived: from x (x [1.2.3.4]) by y\r\n");
    QTest::newRow("a line beginning with a colon") << QByteArray(": x\r\n: y\r\nFrom: a@b.example\r\nSubject: s\r\n"
                                                                 "To: t@u.example\r\nMessage-ID: <i@d>\r\n"
                                                                 "References: <r@d>\r\nReply-To: r@r.example\r\n");
    QTest::newRow("folded fields") << QByteArray("From: =?utf-8?Q?J=C3=B6rg?=\r\n <j@x.example>\r\nSubject: two\r\n\tlines\r\n");
    QTest::newRow("names in capitals and look-alike names")
        << QByteArray("FROM: a@b.example\r\nXubject: no\r\nSUBJECT: yes\r\nReceived-SPF: pass\r\nTo2: no@x\r\nRECEIVED: from "
                      "h (h [5.6.7.8]) by i\r\n");
    QTest::newRow("several addresses in To") << QByteArray("To: \"B, A\" <ab@x.example>, c@x.example\r\n");
    QTest::newRow("Date after the Received lines") << QByteArray("Received: from a (a [8.8.8.8]) by b\r\n"
                                                                 "Date: Tue, 2 Jan 2024 10:00:00 +0100\r\n");
    QTest::newRow("no fields") << QByteArray("not a field\r\n\tfolded\r\n");
}

void MailItemTest::oneWalkReadsWhatEachReaderReads()
{
    QFETCH(QByteArray, headers);
    // The expected values come from the separate readers, each run on its own over the same header
    // block.
    const MIME::HeaderList fields = MIME::headers(headers);
    const auto value = [&fields](const QString& name) { return MIME::header(fields, name).value_or(QString()); };
    const MIME::Address from = MIME::address(value("from"));
    // Only the text before the first comma of To is parsed, even when the comma is inside a quoted
    // name, as in the "B, A" row. The item must cut the same way.
    const MIME::Address to = MIME::address(value("to").section(u',', 0, 0));
    // Reply-To is empty unless the header is present at all.
    const QString replyTo = MIME::header(fields, "reply-to") ? MIME::address(value("reply-to")).email : QString();
    const QString subject = MIME::decodeWords(value("subject"));
    const QStringList hints = MIME::entropyHints(headers, from.name, from.email, replyTo, subject);

    // Sent mail has no checks and a server's INTERNALDATE leaves the Date out: either may end the walk sooner.
    const QDateTime internal(QDate(2024, 7, 17), QTime(8, 1, 2), Qt::UTC);
    // These are the four combinations of a received or Sent mailbox, with or without INTERNALDATE.
    // Each must give the same header fields.
    for (const auto& [mailbox, internalDate] : {std::pair<std::optional<QString>, std::optional<QDateTime>>{},
                                                {QString("Sent"), std::nullopt},
                                                {std::nullopt, internal},
                                                {QString("Sent"), internal}}) {
        const MailItem item = MailItem::fromFetched(account(), fetched(headers, 512, {}, internalDate), mailbox);
        QCOMPARE(item.fromName, from.name);
        QCOMPARE(item.fromEmail, from.email);
        QCOMPARE(item.toName, to.name);
        QCOMPARE(item.toEmail, to.email);
        QCOMPARE(item.replyTo, replyTo);
        QCOMPARE(item.messageID, value("message-id"));
        QCOMPARE(item.subject, subject);
        QCOMPARE(item.references, value("references"));
        // The Date is only compared when there is no INTERNALDATE and the header parses. Otherwise
        // the item holds the current time.
        if (internalDate)
            QCOMPARE(item.date, *internalDate);
        else if (const std::optional<QDateTime> date = MIME::date(value("date")))
            QCOMPARE(item.date, *date);
        // Hints and IP are compared only for received mail; an empty hint list must appear as
        // nullopt.
        if (!mailbox) {
            QCOMPARE(item.hints, hints.isEmpty() ? std::nullopt : std::optional(hints));
            QCOMPARE(item.ip, MIME::senderIP(headers));
        }
    }
}

void MailItemTest::jsonRoundTrip_data()
{
    QTest::addColumn<MailItem>("item");
    // The time carries 250 ms, so the JSON date must keep sub-second precision to compare equal
    // after the round trip.
    MailItem plain{"a4", 7, "", "", "x@y.example", "", "hello", QDateTime(QDate(2024, 7, 17), QTime(8, 1, 2, 250), Qt::UTC),
                   true, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    QTest::newRow("no optional keys") << plain;
    MailItem full = plain;
    full.mailbox = "Sent";
    full.toName = "";
    full.toEmail = "bob@x.example";
    full.hints = QStringList({"reply goes elsewhere", "ünïcode"});
    full.ip = "8.8.4.4";
    QTest::newRow("every optional key") << full;
    MailItem empty = plain;
    // An empty hints list must come back as an empty list, not as nullopt.
    empty.hints = QStringList();
    QTest::newRow("empty hints list stays a list") << empty;
}

void MailItemTest::jsonRoundTrip()
{
    QFETCH(MailItem, item);
    // The item goes through compact JSON text and is parsed back, so the serialised form itself is
    // exercised, not only the QJsonObject.
    const QByteArray json = QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact);
    const std::optional<MailItem> back = MailItem::fromJson(QJsonDocument::fromJson(json).object());
    QVERIFY(back);
    QCOMPARE(*back, item);
    // Equal items must hash equally.
    QCOMPARE(qHash(*back), qHash(item));
    // The "mailbox" key is written only when a mailbox is set. The id is derived, so it is never
    // stored.
    QCOMPARE(json.contains("\"mailbox\""), item.mailbox.has_value());
    QVERIFY(!json.contains("\"id\""));
}

void MailItemTest::jsonRejects_data()
{
    QTest::addColumn<QByteArray>("change");  // a JSON member to put in place of the one with its key, or "-key"
    QTest::newRow("missing seen") << QByteArray("-seen");
    QTest::newRow("missing subject") << QByteArray("-subject");
    QTest::newRow("uid not whole") << QByteArray("\"uid\":1.5");
    QTest::newRow("uid as text") << QByteArray("\"uid\":\"7\"");
    QTest::newRow("uid far too large") << QByteArray("\"uid\":1e300");
    QTest::newRow("date as text") << QByteArray("\"date\":\"today\"");
    QTest::newRow("date far too large") << QByteArray("\"date\":1e300");
    QTest::newRow("hints not strings") << QByteArray("\"hints\":[1]");
    // An optional key must be absent or a string; null is refused.
    QTest::newRow("mailbox not a string") << QByteArray("\"mailbox\":null");
}

void MailItemTest::jsonRejects()
{
    QFETCH(QByteArray, change);
    // Each row alters one member of this object, and fromJson must then return nullopt.
    QJsonObject object = minimal().toJson();
    if (change.startsWith('-')) {
        object.remove(QString::fromUtf8(change.mid(1)));
    } else {
        // The row text is wrapped in braces and parsed, and its single member replaces the one
        // with the same key.
        const QJsonObject member = QJsonDocument::fromJson("{" + change + "}").object();
        object.insert(member.begin().key(), member.begin().value());
    }
    QCOMPARE(MailItem::fromJson(object), std::nullopt);
}

void MailItemTest::jsonDateCountsFrom2001()
{
    MailItem item = minimal();
    item.date = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
    // Dates are stored as seconds since 2001-01-01 UTC, so one and a half seconds after that point
    // gives 1.5.
    QCOMPARE(item.toJson().value("date").toDouble(), 1.5);
}

QTEST_GUILESS_MAIN(MailItemTest)
#include "MailItemTest.moc"
