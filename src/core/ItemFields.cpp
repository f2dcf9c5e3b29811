/*
 * Reads the header fields an item needs from one header block, in a single walk over its fields.
 * Each field's name is classified by `namedBy`, and a bit mask tracks which names are still
 * wanted, so only the first field of each name is read. Received fields stay wanted until one
 * yields a public sender address. The walk stops as soon as the mask is empty.
 */
#include "core/ItemFields.h"

#include "content/CharSearch.h"
#include "content/FieldBytes.h"
#include "content/MIMEText.h"

namespace {

// Each enumerator's value is its bit position in the mask built by `bit`, so all of them must stay
// below 32.
enum class Named { From, To, ReplyTo, MessageID, Subject, References, Date, AuthenticationResults, Received, Other };

constexpr unsigned bit(Named named)
{
    return 1u << unsigned(named);
}

// What a field's name names, told by its length and then one or two comparisons.
Named namedBy(const MIME::FieldBytes& field)
{
    // A name whose length matches no case is Other without any comparison.
    switch (field.name.size()) {
    case 2:
        return field.isNamed("to") ? Named::To : Named::Other;
    case 4:
        return field.isNamed("from") ? Named::From : field.isNamed("date") ? Named::Date : Named::Other;
    case 7:
        return field.isNamed("subject") ? Named::Subject : Named::Other;
    case 8:
        return field.isNamed("received") ? Named::Received : field.isNamed("reply-to") ? Named::ReplyTo : Named::Other;
    case 10:
        return field.isNamed("message-id") ? Named::MessageID : field.isNamed("references") ? Named::References : Named::Other;
    case 22:
        return field.isNamed("authentication-results") ? Named::AuthenticationResults : Named::Other;
    default:
        return Named::Other;
    }
}

}  // namespace

ItemFields ItemFields::read(QByteArrayView block, bool withChecks, bool withDate)
{
    ItemFields fields;
    // What is still to be read: the first field of each name counts; Received lines until one names an address.
    unsigned unread = bit(Named::From) | bit(Named::To) | bit(Named::ReplyTo) | bit(Named::MessageID)
                      | bit(Named::Subject) | bit(Named::References) | (withDate ? bit(Named::Date) : 0)
                      | (withChecks ? bit(Named::AuthenticationResults) | bit(Named::Received) : 0);
    MIME::forEachField(block, [&](const MIME::FieldBytes& field) {
        const Named named = namedBy(field);
        // Fields of other names, and repeats of a name already read, are skipped, so a second From
        // never overwrites the first.
        if (named == Named::Other || !(unread & bit(named)))
            return true;
        // Cleared before reading so that each name is read once; Received may set it again below.
        unread &= ~bit(named);
        MIME::FieldBytes::Decoded text;
        MIME::FieldBytes::Joined bytes;
        switch (named) {
        case Named::From:
            fields.from = MIME::address(field.decodedInto(text));
            break;
        case Named::To: {
            const QStringView to = field.decodedInto(text);
            const qsizetype comma = MIME::indexOfChar(to, u',');
            // Only the address before the first comma is kept; a To field without a comma is taken
            // whole.
            fields.to = MIME::address(comma < 0 ? to : to.first(comma));
            break;
        }
        case Named::ReplyTo:
            fields.replyTo = MIME::address(field.decodedInto(text)).email;
            break;
        case Named::Subject:
            fields.subject = MIME::decodeWords(field.decodedInto(text));
            break;
        case Named::MessageID:
            fields.messageID = field.decoded();
            break;
        case Named::References:
            fields.references = field.decoded();
            break;
        case Named::Date:
            fields.date = field.decoded();
            break;
        case Named::AuthenticationResults:
            fields.authentication = MIME::authenticationIn(field.joined(bytes));
            break;
        case Named::Received:
            fields.senderIP = MIME::publicAddressFrom(field.joined(bytes));
            if (!fields.senderIP)
                unread |= bit(Named::Received);
            break;
        case Named::Other:
            break;
        }
        // Returning false ends the walk; with both flags off, it ends once all six always-wanted
        // names have been read.
        return unread != 0;
    });
    return fields;
}
