#include "content/MIMEText.h"
#include "content/Ascii.h"
#include "content/CharSearch.h"
#include "content/HexDigit.h"

#include <QHash>
#include <QVarLengthArray>

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace MIME {

namespace {

// UTF-8 as Qt's stateless decoder reads it, with no fault allowed: a first byte order mark
// dropped, no overlong forms, surrogates or code points past U+10FFFF, no sequence cut short.
// Writes to `out`, which has room for a unit a byte; the count, or -1 for bytes that are not UTF-8.
// Qt's decoder costs more to set up than a subject takes to read.
qsizetype strictUtf8Into(QByteArrayView bytes, QChar* out)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    if (end - at >= 3 && at[0] == 0xef && at[1] == 0xbb && at[2] == 0xbf)
        at += 3;
    QChar* write = out;
    while (at < end) {
        // Runs of ASCII, most of any text, found eight bytes at a time.
        const qsizetype ascii = asciiPrefix(QByteArrayView(at, end));
        write = std::transform(at, at + ascii, write, [](unsigned char c) { return QChar(char16_t(c)); });
        at += ascii;
        if (at == end)
            break;
        const unsigned lead = *at;
        // The bytes that follow the lead, the code point's bits so far, and the range of the
        // first byte after the lead, narrower where a wider one would allow a fault.
        unsigned following = 0, point = 0, low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            following = 1;
            point = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            following = 2;
            point = lead & 0x0f;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            following = 3;
            point = lead & 0x07;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return -1;
        }
        if (end - at <= qsizetype(following))
            return -1;
        for (unsigned i = 1; i <= following; ++i) {
            const unsigned byte = at[i];
            if (byte < (i == 1 ? low : 0x80u) || byte > (i == 1 ? high : 0xbfu))
                return -1;
            point = point << 6 | (byte & 0x3f);
        }
        at += following + 1;
        if (point >= 0x10000) {
            *write++ = QChar(char16_t(0xd800 + ((point - 0x10000) >> 10)));
            *write++ = QChar(char16_t(0xdc00 + ((point - 0x10000) & 0x3ff)));
        } else {
            *write++ = QChar(char16_t(point));
        }
    }
    return write - out;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype size = strictUtf8Into(bytes, text.data());
    if (size < 0)
        return std::nullopt;
    text.truncate(size);
    return text;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

std::optional<QString> icuDecode(const char* converterName, QByteArrayView bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(converterName, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status) || bytes.size() > (1 << 30))
        return std::nullopt;
    const auto length = int32_t(bytes.size());
    // Most charsets give at most one UTF-16 unit per byte; the others are measured and redone.
    QString text(length + 16, Qt::Uninitialized);
    int32_t written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                    bytes.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter.get());
        text.resize(written + 1);
        written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                bytes.data(), length, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(written);
    return text;
}

constexpr unsigned char skip = 0xff;
constexpr unsigned char pad = 0xfe;

constexpr std::array<unsigned char, 256> base64Table()
{
    std::array<unsigned char, 256> table{};
    table.fill(skip);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    table['='] = pad;
    return table;
}

// Writes the decoded bytes to `out`, which has room for as many as `bytes` holds; their count.
qsizetype qpDecodeInto(QByteArrayView bytes, bool underscoreIsSpace, char* out)
{
    char* write = out;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '=') {
            if (i + 1 < size && bytes[i + 1] == '\n') {
                i += 1;
                continue;
            }
            if (i + 2 < size && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
                i += 2;
                continue;
            }
            if (i + 2 < size) {
                const int high = hexDigitValue(char16_t(uchar(bytes[i + 1])));
                const int low = hexDigitValue(char16_t(uchar(bytes[i + 2])));
                if (high >= 0 && low >= 0) {
                    *write++ = char(high * 16 + low);
                    i += 2;
                    continue;
                }
            }
            *write++ = '=';
        } else if (c == '_' && underscoreIsSpace) {
            *write++ = ' ';
        } else {
            *write++ = c;
        }
    }
    return write - out;
}

constexpr qsizetype base64Room(qsizetype size)
{
    return size / 4 * 3 + 3;
}

// Writes the decoded bytes to `out`, which has base64Room(bytes.size()); their count, 0 for input
// that does not decode.
qsizetype base64DecodeInto(QByteArrayView bytes, char* out)
{
    static constexpr std::array<unsigned char, 256> table = base64Table();
    char* write = out;
    quint32 group = 0;
    int count = 0;
    bool padded = false;
    for (const char c : bytes) {
        const unsigned char value = table[static_cast<unsigned char>(c)];
        if (value == skip)
            continue;
        if (value == pad) {
            padded = true;
            continue;
        }
        if (padded)  // data after the padding
            return 0;
        group = group << 6 | value;
        if (++count == 4) {
            *write++ = char(group >> 16);
            *write++ = char(group >> 8);
            *write++ = char(group);
            group = 0;
            count = 0;
        }
    }
    if (count == 1)
        return 0;
    if (count == 2) {
        *write++ = char(group >> 4);
    } else if (count == 3) {
        *write++ = char(group >> 10);
        *write++ = char(group >> 2);
    }
    return write - out;
}

// ICU's \s: the characters with the White_Space property.
bool isWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a)
           || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Where the two characters `pair` next occur in `text` from `from`, or -1: a search for one
// character and a look at the next, cheaper than a general search for such a short needle.
qsizetype indexOfPair(QStringView text, QStringView pair, qsizetype from = 0)
{
    for (qsizetype at = indexOfChar(text, pair[0].unicode(), from); at >= 0 && at + 1 < text.size();
         at = indexOfChar(text, pair[0].unicode(), at + 1)) {
        if (text[at + 1] == pair[1])
            return at;
    }
    return -1;
}

// A text decodeWords works on or makes, where it costs no allocation for a usual subject.
using TextBuffer = QVarLengthArray<QChar, 256>;

void append(TextBuffer& out, QStringView text)
{
    out.append(text.data(), text.size());
}

// Every match of "\?=\s+=\?", left to right, becomes "?==?": the white space between two
// encoded words goes (RFC 2047 §6.2). The text itself when there is none, else in `buffer`.
QStringView joinAdjacentWords(QStringView text, TextBuffer& buffer)
{
    qsizetype copied = 0;
    for (qsizetype at = indexOfPair(text, u"?="); at >= 0;) {
        qsizetype end = at + 2;
        while (end < text.size() && isWhiteSpace(text[end].unicode()))
            ++end;
        if (end == at + 2 || !text.sliced(end).startsWith(u"=?")) {
            at = indexOfPair(text, u"?=", at + 1);
            continue;
        }
        append(buffer, text.sliced(copied, at - copied));
        append(buffer, u"?==?");
        copied = end + 2;
        at = indexOfPair(text, u"?=", copied);
    }
    if (copied == 0)
        return text;
    append(buffer, text.sliced(copied));
    return QStringView(buffer.constData(), buffer.size());
}

// The match of "=\?([^?]+)\?([BbQq])\?([^?]*)\?=" that begins at `at`, if any. Each run of
// [^?] can only end before a '?', so there is nothing to backtrack: one scan decides.
struct EncodedWord {
    QStringView charset;
    char16_t encoding;
    QStringView text;
    qsizetype end;
};

std::optional<EncodedWord> encodedWordAt(QStringView text, qsizetype at)
{
    const qsizetype charsetFrom = at + 2;
    const qsizetype charsetEnd = indexOfChar(text, u'?', charsetFrom);
    if (charsetEnd <= charsetFrom || charsetEnd + 2 >= text.size())
        return std::nullopt;
    const char16_t encoding = text[charsetEnd + 1].unicode();
    if ((encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') || text[charsetEnd + 2] != u'?')
        return std::nullopt;
    const qsizetype textFrom = charsetEnd + 3;
    const qsizetype textEnd = indexOfChar(text, u'?', textFrom);
    if (textEnd < 0 || textEnd + 1 >= text.size() || text[textEnd + 1] != u'=')
        return std::nullopt;
    return EncodedWord{text.sliced(charsetFrom, charsetEnd - charsetFrom), encoding,
                       text.sliced(textFrom, textEnd - textFrom), textEnd + 2};
}

bool isUtf8Name(QStringView charset)
{
    return charset.size() == 5 && std::equal(charset.begin(), charset.end(), u"utf-8", [](QChar c, char16_t lower) {
               return lowerAscii(c.unicode()) == lower;
           });
}

// Appends the text of `word` to `out`, as decodeText would give it. Nearly every word is UTF-8:
// that one is decoded in place, without the charset table and a string of its own.
void appendWord(TextBuffer& out, const EncodedWord& word)
{
    QVarLengthArray<char, 256> ascii;
    const bool isAsciiText = std::all_of(word.text.begin(), word.text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (isAsciiText) {
        ascii.resize(word.text.size());
        std::transform(word.text.begin(), word.text.end(), ascii.begin(), [](QChar c) { return char(c.unicode()); });
    }
    const QByteArray other = isAsciiText ? QByteArray() : word.text.toUtf8();
    const QByteArrayView encoded = isAsciiText ? QByteArrayView(ascii.constData(), ascii.size()) : QByteArrayView(other);
    const bool base64 = word.encoding == 'B' || word.encoding == 'b';
    QVarLengthArray<char, 256> decoded(base64 ? base64Room(encoded.size()) : encoded.size());
    decoded.resize(base64 ? base64DecodeInto(encoded, decoded.data()) : qpDecodeInto(encoded, true, decoded.data()));
    const QByteArrayView bytes(decoded.constData(), decoded.size());
    if (isUtf8Name(word.charset)) {
        const qsizetype size = out.size();
        out.resize(size + bytes.size());
        const qsizetype written = strictUtf8Into(bytes, out.data() + size);
        out.resize(size + std::max<qsizetype>(written, 0));
        if (written >= 0)
            return;
    }
    append(out, decodeText(bytes, word.charset.toString()));
}

}  // namespace

std::optional<QString> TextEncoding::decode(QByteArrayView bytes) const
{
    if (std::strcmp(m_converter, "UTF-8") == 0)
        return strictUtf8(bytes);
    return icuDecode(m_converter, bytes);
}

QByteArray qpDecode(QByteArrayView bytes, bool underscoreIsSpace)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    out.truncate(qpDecodeInto(bytes, underscoreIsSpace, out.data()));
    return out;
}

QByteArray base64Decode(QByteArrayView bytes)
{
    QByteArray out(base64Room(bytes.size()), Qt::Uninitialized);
    out.truncate(base64DecodeInto(bytes, out.data()));
    return out;
}

namespace {

std::optional<TextEncoding> lookUpEncoding(const QString& charset)
{
    const QByteArray name = charset.section(u'*', 0, 0).trimmed().toLatin1();
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    for (const char* standard : {"IANA", "MIME"}) {
        UErrorCode status = U_ZERO_ERROR;
        const char* converter = ucnv_getCanonicalName(name.constData(), standard, &status);
        if (U_SUCCESS(status) && converter && *converter)
            return TextEncoding(converter);
    }
    return std::nullopt;
}

}  // namespace

// ICU's alias tables are searched by string: the names met last are remembered, per thread,
// since every encoded word of every fetched mail asks again.
std::optional<TextEncoding> encoding(const QString& charset)
{
    thread_local QHash<QString, std::optional<TextEncoding>> known;
    if (const auto found = known.constFind(charset); found != known.cend())
        return *found;
    if (known.size() >= 64)  // a hostile mail may name any number of charsets
        known.clear();
    return *known.insert(charset, lookUpEncoding(charset));
}

QString decodeText(QByteArrayView bytes, const QString& charset)
{
    if (!charset.isEmpty()) {
        if (const std::optional<TextEncoding> known = encoding(charset)) {
            if (std::optional<QString> text = known->decode(bytes))
                return *text;
        }
    }
    if (std::optional<QString> text = strictUtf8(bytes))
        return *text;
    if (std::optional<QString> text = icuDecode("windows-1252", bytes))
        return *text;
    return QString::fromUtf8(bytes);
}

namespace {

// decodeWords of a text known to hold "=?".
QString decodedWords(QStringView text)
{
    TextBuffer joinedBuffer;
    const QStringView joined = joinAdjacentWords(text, joinedBuffer);
    // Made once at the end, no larger than the text.
    TextBuffer out;
    qsizetype copied = 0;
    for (qsizetype at = indexOfPair(joined, u"=?"); at >= 0;) {
        const std::optional<EncodedWord> word = encodedWordAt(joined, at);
        if (!word) {
            at = indexOfPair(joined, u"=?", at + 1);
            continue;
        }
        append(out, joined.sliced(copied, at - copied));
        appendWord(out, *word);
        copied = word->end;
        at = indexOfPair(joined, u"=?", copied);
    }
    append(out, joined.sliced(copied));
    return QString(out.constData(), out.size());
}

}  // namespace

QString decodeWords(const QString& text)
{
    return indexOfPair(text, u"=?") < 0 ? text : decodedWords(text);
}

QString decodeWords(QStringView text)
{
    return indexOfPair(text, u"=?") < 0 ? text.toString() : decodedWords(text);
}

}  // namespace MIME
