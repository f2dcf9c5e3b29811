/*
 * Fuzzes the header readers against the mail item built from the same bytes. The header half of
 * the input is read field by field through MIME::headers, header, address, decodeWords,
 * entropyHints and senderIP. MailItem::fromFetched then builds an item from that block twice: once
 * with no mailbox name and once with "Sent". The run aborts wherever the item's fields differ from
 * these separate readings.
 */
#include "FuzzInput.h"
#include "content/MIMEHeaders.h"
#include "content/MIMEText.h"
#include "content/SenderChecks.h"
#include "core/Account.h"
#include "core/MailItem.h"
#include "net/FetchedHeader.h"

#include <cstdlib>

// The header functions a mail check runs on every fetched header block, and the mail item made
// from it in one walk, which must read each field as its reader alone does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView block = MIME::splitHeaderBody(fuzzBytes(data, size)).first;
    const MIME::HeaderList fields = MIME::headers(block);
    const auto value = [&fields](const QString& name) { return MIME::header(fields, name).value_or(QString()); };
    const MIME::Address from = MIME::address(value(QStringLiteral("from")));
    // Only the first comma-separated part of To is read, so for "a <x>, b <y>" the item's toName
    // and toEmail must be those of a.
    const MIME::Address to = MIME::address(value(QStringLiteral("to")).section(u',', 0, 0));
    const QString replyTo = MIME::header(fields, QStringLiteral("reply-to")) ? MIME::address(value(QStringLiteral("reply-to"))).email : QString();
    const QString subject = MIME::decodeWords(value(QStringLiteral("subject")));
    const QStringList hints = MIME::entropyHints(block, from.name, from.email, replyTo, subject);
    const std::optional<QString> ip = MIME::senderIP(block);

    Account account;
    account.id = QStringLiteral("a");
    const FetchedHeader fetched{1, {}, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), block.toByteArray()};
    for (const bool sent : {false, true}) {
        const MailItem item = MailItem::fromFetched(account, fetched, sent ? std::optional<QString>(QStringLiteral("Sent")) : std::nullopt);
        // In the pass with "Sent", hints and ip are not compared; every other field must match in
        // both passes.
        const bool same = item.fromName == from.name && item.fromEmail == from.email && item.toName == to.name
                          && item.toEmail == to.email && item.replyTo == replyTo && item.subject == subject
                          && item.messageID == value(QStringLiteral("message-id")) && item.references == value(QStringLiteral("references"))
                          && (sent || (item.hints.value_or(QStringList()) == hints && item.ip == ip));
        if (!same)
            std::abort();
    }
    return 0;
}
