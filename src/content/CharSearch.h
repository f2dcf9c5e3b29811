#pragma once

#include <QStringView>

#include <algorithm>

namespace MIME {

// One character in a text. QStringView's own searches for one character go through Qt's general
// substring search, whose set-up costs more than the whole scan of a header field's text.

// The first `c` at or after `from` (0 or more), or -1.
inline qsizetype indexOfChar(QStringView text, char16_t c, qsizetype from = 0)
{
    if (from >= text.size())
        return -1;
    const auto found = std::find(text.begin() + from, text.end(), QChar(c));
    return found == text.end() ? -1 : found - text.begin();
}

// The last `c` at or before `from`, or -1; -1 for `from` is the last character.
inline qsizetype lastIndexOfChar(QStringView text, char16_t c, qsizetype from = -1)
{
    for (qsizetype at = from < 0 ? text.size() - 1 : std::min(from, text.size() - 1); at >= 0; --at) {
        if (text[at] == QChar(c))
            return at;
    }
    return -1;
}

inline bool containsChar(QStringView text, char16_t c)
{
    return indexOfChar(text, c) >= 0;
}

}  // namespace MIME
