#pragma once

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace MIME {

// The lower case of an ASCII capital; any other character as it is.
constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

constexpr char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// How many bytes at the start are ASCII, eight at a time: header blocks and texts are read
// through this more than once for every mail.
inline qsizetype asciiPrefix(QByteArrayView bytes)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* at = begin;
    for (quint64 word; end - at >= 8 && (std::memcpy(&word, at, sizeof word), !(word & 0x8080808080808080u));)
        at += 8;
    return std::find_if(at, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) - begin;
}

inline bool isAscii(QByteArrayView bytes)
{
    return asciiPrefix(bytes) == bytes.size();
}

}  // namespace MIME
