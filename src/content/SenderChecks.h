#pragma once

#include "content/MIMEHeaders.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace MIME {

// Signs of fraud in a header block, as short English reasons in a fixed order, each at most once.
// `fromName` and `subject` are decoded; `replyTo` is the Reply-To address or empty.
QStringList entropyHints(QByteArrayView headerBlock, const QString& fromName, const QString& fromEmail,
                         const QString& replyTo, const QString& subject);
// What the first Authentication-Results field of a header block says.
enum class Authentication { NoFailure, Failed };
// The same with that field already read, for a reader that walks the block once for everything.
QStringList entropyHints(Authentication authentication, const QString& fromName, const QString& fromEmail,
                         const QString& replyTo, const QString& subject);
// What the value of an Authentication-Results field says: Failed for a failed DMARC, SPF or DKIM check.
Authentication authenticationIn(QByteArrayView authenticationResults);

// The public address, in brackets in the "from" clause of the newest Received header that has
// one, of the server that handed the mail over.
std::optional<QString> senderIP(QByteArrayView headerBlock);
// The same for the value of one Received field.
std::optional<QString> publicAddressFrom(QByteArrayView received);

bool isPublicIP(const QString& address);

}  // namespace MIME
