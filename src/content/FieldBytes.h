#pragma once

#include "content/Ascii.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace MIME {

// One field of a header block as its bytes stand: the name and the pieces of its value (the first
// line after the colon, then each folded line), each trimmed of blanks, to be joined with one
// space. Line breaks, colons and blanks are ASCII, and Qt decodes UTF-8 byte by byte (one U+FFFD
// for each byte that is not part of a character), so the pieces decode to the pieces of the
// decoded block. The views last as long as the block.
struct FieldBytes {
    using Joined = QVarLengthArray<char, 1024>;

    QByteArrayView name;
    QVarLengthArray<QByteArrayView, 8> pieces;

    // Whether the name lower-cases to `lowerCaseName`, an ASCII one. A name with other than
    // ASCII letters never lower-cases to an ASCII one (the Kelvin sign aside, whose "k" no name
    // read here has).
    bool isNamed(QByteArrayView lowerCaseName) const
    {
        return name.size() == lowerCaseName.size()
               && std::equal(name.begin(), name.end(), lowerCaseName.begin(),
                             [](char c, char lower) { return lowerAscii(c) == lower; });
    }

    // The value's bytes: the one piece itself, or the pieces joined in `buffer`.
    QByteArrayView joined(Joined& buffer) const
    {
        if (pieces.size() == 1)
            return pieces.front();
        for (const QByteArrayView piece : pieces) {
            if (!buffer.isEmpty())
                buffer.append(' ');
            buffer.append(piece.data(), piece.size());
        }
        return QByteArrayView(buffer.constData(), buffer.size());
    }

    // The value as headers() has it.
    QString decoded() const
    {
        Joined buffer;
        return QString::fromUtf8(joined(buffer));
    }

    // The same text in a buffer of the caller's, for a value read and let go: no string is made.
    using Decoded = QVarLengthArray<QChar, 256>;
    QStringView decodedInto(Decoded& text) const
    {
        Joined buffer;
        const QByteArrayView bytes = joined(buffer);
        text.resize(bytes.size());  // UTF-8 gives at most one UTF-16 unit a byte
        if (isAscii(bytes)) {
            std::copy(bytes.begin(), bytes.end(), text.begin());
        } else {
            // Stateless and dropping a first BOM, as QString::fromUtf8 decodes.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text.resize(decoder.appendToBuffer(text.data(), bytes) - text.constData());
        }
        return QStringView(text.constData(), text.size());
    }
};

namespace detail {

inline bool isBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

inline QByteArrayView trimmedBytes(const char* begin, const char* end)
{
    while (begin < end && isBlankByte(*begin))
        ++begin;
    while (end > begin && isBlankByte(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

}  // namespace detail

// Each field of a header block in order, until `each` returns false. Lines without a colon and
// folded lines before the first field are no part of any field.
template <class Each>
void forEachField(QByteArrayView block, Each&& each)
{
    FieldBytes field;
    const auto flush = [&] {
        const bool goOn = field.pieces.isEmpty() || each(static_cast<const FieldBytes&>(field));
        field.pieces.clear();
        return goOn;
    };
    const char* next = block.data();
    const char* const end = next + block.size();
    while (next < end) {
        const char* lineBreak = static_cast<const char*>(std::memchr(next, '\n', size_t(end - next)));
        const char* lineStart = next;
        const char* lineEnd = lineBreak ? lineBreak : end;
        next = lineBreak ? lineBreak + 1 : end;
        if (lineEnd > lineStart && lineEnd[-1] == '\r')
            --lineEnd;
        if (lineEnd == lineStart)
            continue;
        if (detail::isBlankByte(*lineStart)) {
            if (!field.pieces.isEmpty())
                field.pieces.append(detail::trimmedBytes(lineStart, lineEnd));
            continue;
        }
        const char* colon = static_cast<const char*>(std::memchr(lineStart, ':', size_t(lineEnd - lineStart)));
        if (!colon)
            continue;
        if (!flush())
            return;
        field.name = detail::trimmedBytes(lineStart, colon);
        field.pieces.append(detail::trimmedBytes(colon + 1, lineEnd));
    }
    flush();
}

}  // namespace MIME
