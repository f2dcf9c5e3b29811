#pragma once

#include "content/MIMEHeaders.h"
#include "content/SenderChecks.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// What a mail item takes from its header block, read in one walk over the bytes: the fields it
// keeps, the Date when the server gave no INTERNALDATE, and for received mail what the sender
// checks read. Each comes out as the reader of that field alone gives it; only these fields are
// decoded, since the Received lines of a block are most of its bytes, and the walk ends once
// everything is read.
struct ItemFields {
    MIME::Address from;
    MIME::Address to;  // its first address
    QString replyTo;   // its address
    QString subject;   // encoded words decoded
    QString messageID;
    QString references;
    std::optional<QString> date;
    MIME::Authentication authentication = MIME::Authentication::NoFailure;  // as the first field says
    std::optional<QString> senderIP;  // from the newest Received field that names one

    static ItemFields read(QByteArrayView block, bool withChecks, bool withDate);
};
