/*
 * Turns raw header bytes into fields and values. splitHeaderBody cuts an entity at its first empty
 * line, and forEachField walks the header half. headers() keeps every field with a lower-case name
 * and an unfolded UTF-8 value. headerValues and forEachHeaderValue decode only the names asked for
 * and can stop the walk early. header() looks a name up in the resulting list. params, address and
 * date then parse single values: content parameters with RFC 2231 extended values, a display name
 * with its address, and a Date tried against several formats.
 */
#include "content/MIMEHeaders.h"
#include "content/Ascii.h"
#include "content/CharSearch.h"
#include "content/FieldBytes.h"
#include "content/MIMEFormats.h"
#include "content/MIMEText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include <QVarLengthArray>

namespace MIME {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView unquoted(QStringView text)
{
    // Only a pair at both ends is removed and inner quotes stay: "a"b" gives a"b; a lone quote
    // stays as it is.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.sliced(1, text.size() - 2);
    return text;
}

// RFC 2231 §4: charset'language'percent-encoded-text, read in its charset or else as UTF-8.
std::optional<QString> extendedValue(const QString& value)
{
    // Both apostrophes are needed: in "utf-8''caf%C3%A9" charsetEnd is 5 and languageEnd 6,
    // leaving "caf%C3%A9"; with fewer, none is returned and params keeps the raw value.
    const qsizetype charsetEnd = value.indexOf(u'\'');
    const qsizetype languageEnd = charsetEnd < 0 ? -1 : value.indexOf(u'\'', charsetEnd + 1);
    if (languageEnd < 0)
        return std::nullopt;
    const QByteArray encoded = value.sliced(languageEnd + 1).toUtf8();
    // A '%' without two hex digits after it, as at the end of "a%4", rejects the whole value.
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && (i + 2 >= encoded.size() || !isxdigit(uchar(encoded[i + 1])) || !isxdigit(uchar(encoded[i + 2]))))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    // The named charset is tried first, then UTF-8; an empty or unknown charset, or bytes it
    // cannot read, falls through to UTF-8.
    for (const QString& charset : {value.first(charsetEnd), QStringLiteral("utf-8")}) {
        if (const std::optional<TextEncoding> known = encoding(charset)) {
            if (std::optional<QString> text = known->decode(bytes))
                return text;
        }
    }
    return std::nullopt;
}

// The whitespace-separated year field of a prepared date, "24" in "1 Jan 24 10:00:00 +0000".
bool hasTwoDigitYear(const QString& prepared)
{
    // Empty parts are skipped so runs of spaces don't shift the fields; with the weekday already
    // cut, "1 Jan 24 10:00:00" has "24" third.
    const QList<QStringView> fields = QStringView(prepared).split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 3 || fields[2].size() != 2)
        return false;
    return fields[2][0].isDigit() && fields[2][1].isDigit();
}

}  // namespace

QStringView blanksTrimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString trimBlanks(QStringView text)
{
    return blanksTrimmed(text).toString();
}

qsizetype findBytes(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    // An empty needle is found at `from` itself, even when `from` equals the size.
    if (needle.isEmpty())
        return from <= haystack.size() ? from : -1;
    if (from < 0 || haystack.size() - from < needle.size())
        return -1;
    const void* at = memmem(haystack.data() + from, size_t(haystack.size() - from), needle.data(), size_t(needle.size()));
    return at ? static_cast<const char*>(at) - haystack.data() : -1;
}

std::pair<QByteArrayView, QByteArrayView> splitHeaderBody(QByteArrayView entity)
{
    // A leading empty line means no header; without this the search below would find a later empty
    // line and take the first body lines as header.
    if (entity.startsWith("\r\n"))
        return {entity.first(0), entity.sliced(2)};
    if (entity.startsWith("\n"))
        return {entity.first(0), entity.sliced(1)};
    // CR LF CR LF is searched through the whole entity before LF LF, so a later CRLF blank line
    // wins over an earlier bare LF LF.
    for (const QByteArrayView separator : {QByteArrayView("\r\n\r\n"), QByteArrayView("\n\n")}) {
        const qsizetype at = findBytes(entity, separator);
        if (at >= 0)
            return {entity.first(at), entity.sliced(at + separator.size())};
    }
    // No empty line: all of it is header, and the body is an empty view at its end.
    return {entity, entity.sliced(entity.size())};
}

namespace {

QString lowerCaseName(QByteArrayView name)
{
    // Names with non-ASCII bytes take the full Unicode lower-casing; the byte transform and the
    // shared list hold only for ASCII.
    if (!isAscii(name))
        return QString::fromUtf8(name).toLower();
    QVarLengthArray<char, 64> lower(name.size());
    std::transform(name.begin(), name.end(), lower.begin(), [](char c) { return lowerAscii(c); });
    const QLatin1StringView lowered(lower.constData(), lower.size());
    // The fields a check fetches, shared rather than made anew for every mail.
    static const std::array<QString, 14> common{
        QStringLiteral("from"),       QStringLiteral("to"),       QStringLiteral("cc"),
        QStringLiteral("subject"),    QStringLiteral("date"),     QStringLiteral("message-id"),
        QStringLiteral("in-reply-to"), QStringLiteral("references"), QStringLiteral("reply-to"),
        QStringLiteral("received"),   QStringLiteral("authentication-results"), QStringLiteral("content-type"),
        QStringLiteral("content-transfer-encoding"), QStringLiteral("mime-version")};
    // A match returns the shared string, so every mail's common names share its data; the size
    // test skips most comparisons.
    for (const QString& known : common) {
        if (known.size() == lowered.size() && known == lowered)
            return known;
    }
    return lowered;
}

}  // namespace

HeaderList headers(QByteArrayView headerBytes)
{
    HeaderList fields;
    fields.reserve(16);  // a fetched header block has a dozen or so
    forEachField(headerBytes, [&](const FieldBytes& field) {
        // Every field is kept in block order, duplicates and empty values included.
        fields.append({lowerCaseName(field.name), field.decoded()});
        return true;
    });
    return fields;
}

QList<std::optional<QString>> headerValues(QByteArrayView headerBytes, const QList<QByteArrayView>& names)
{
    QList<std::optional<QString>> values(names.size());
    // Each name takes the first field that matches it, later duplicates being passed over by the
    // !values[i] test, and the walk stops once every name has a value.
    qsizetype missing = names.size();
    forEachField(headerBytes, [&](const FieldBytes& field) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!values[i] && field.isNamed(names[i])) {
                values[i] = field.decoded();
                --missing;
                break;
            }
        }
        return missing > 0;
    });
    return values;
}

void forEachHeaderValue(QByteArrayView headerBytes, QByteArrayView lowerCaseName,
                        const std::function<bool(QByteArrayView)>& each)
{
    forEachField(headerBytes, [&](const FieldBytes& field) {
        if (!field.isNamed(lowerCaseName))
            return true;
        FieldBytes::Joined joined;
        return each(field.joined(joined));
    });
}

std::optional<QString> header(const HeaderList& fields, const QString& lowerCaseName)
{
    // The first field of that name wins; the name must be lower case, as headers() stores it, or
    // nothing is found.
    for (const HeaderField& field : fields) {
        if (field.name == lowerCaseName)
            return field.value;
    }
    return std::nullopt;
}

Params params(const QString& value)
{
    // Semicolons split only outside double quotes: `attachment; filename="a;b"; size=3` gives
    // "attachment", ` filename="a;b"` and ` size=3`.
    QList<QStringView> segments;
    bool inQuotes = false;
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'"')
            inQuotes = !inQuotes;
        else if (value[i] == u';' && !inQuotes) {
            segments.append(QStringView(value).sliced(segmentStart, i - segmentStart));
            segmentStart = i + 1;
        }
    }
    segments.append(QStringView(value).sliced(segmentStart));

    // There is always at least one segment, so the first is the main value, possibly empty.
    Params result{trimBlanks(segments.first()), {}};
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QStringView segment = segments[i];
        const qsizetype equals = segment.indexOf(u'=');
        // A parameter without '=' is dropped.
        if (equals < 0)
            continue;
        // Unlike trimBlanks, trimmed() here drops any white space around key and value.
        QString key = segment.first(equals).trimmed().toString().toLower();
        QString parameter = unquoted(segment.sliced(equals + 1).trimmed()).toString();
        // A trailing '*' marks an extended value: title*=utf-8''%C3%A9 is stored as "title" with
        // "é", or with the raw text when it does not decode; a repeated name keeps its last value.
        if (key.endsWith(u'*')) {
            key.chop(1);
            if (std::optional<QString> decoded = extendedValue(parameter))
                parameter = *decoded;
        }
        result.params.insert(key, parameter);
    }
    return result;
}

Address address(QStringView value)
{
    const QStringView trimmed = blanksTrimmed(value);
    // The last '<' and '>' are used, so "a <b> <c@d>" gives the name "a <b>" and the email "c@d";
    // without such a pair, the whole trimmed value is the email.
    const qsizetype open = lastIndexOfChar(trimmed, u'<');
    const qsizetype close = lastIndexOfChar(trimmed, u'>');
    if (open < 0 || close < 0 || open > close)
        return {QString{}, trimmed.toString()};
    QString email = trimmed.sliced(open + 1, close - open - 1).trimmed().toString();
    // The name is unquoted before decoding, so encoded words inside quotes are decoded too.
    return {decodeWords(unquoted(trimmed.first(open).trimmed())), std::move(email)};
}

std::optional<QDateTime> date(const QString& value)
{
    // A comment from the first '(' on is cut, then all up to the first comma: "Mon, 1 Jan 2024
    // 10:00:00 +0000 (UTC)" becomes "1 Jan 2024 10:00:00 +0000".
    QString prepared = value.section(u'(', 0, 0);
    if (prepared.contains(u','))
        prepared = prepared.section(u',', 1);
    prepared = trimBlanks(prepared);

    const auto& formats = dateFormats();
    // "yyyy" takes "24" as the year 24; only the two-digit pattern applies its century window.
    if (hasTwoDigitYear(prepared))
        return formats[twoDigitYear]->parse(prepared);
    // Otherwise the formats are tried in their order and the first that parses wins.
    for (const DateFormat* format : formats) {
        if (std::optional<QDateTime> time = format->parse(prepared))
            return time;
    }
    return std::nullopt;
}

}  // namespace MIME
