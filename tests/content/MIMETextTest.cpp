/*
 * Tests the MIME text helpers: quoted-printable and base64 decoding, charset lookup by name,
 * decoding bytes with a declared charset and its fallbacks, the UTF-8 decoder, and encoded-word
 * decoding. Each test slot has a _data slot that fills its columns, and the slot fetches one row
 * and compares the helper's result. Two slots compare against an oracle rather than fixed text.
 * strictUtf8AsQt checks against QStringDecoder, and wordsMatchThePatterns checks decodeWords
 * against byPatterns, which finds words with ICU regular expressions and decodes each one alone.
 */
#include "content/ICUText.h"
#include "content/MIMEText.h"

#include <QStringDecoder>
#include <QTest>

#include <unicode/regex.h>

#include <memory>

namespace {

// Encoded words found with the patterns of RFC 2047 written for ICU: what the scan must find.
// Each word found is decoded alone.
QString byPatterns(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The first pattern matches the white space between a closing ?= and the next =?. Replacing it
    // with ?==? makes adjacent words touch, so that space is gone before any word is decoded. What
    // counts as white space is what ICU's \s matches, which the rows 'white space of every kind'
    // and 'not white space' probe.
    const std::unique_ptr<icu::RegexPattern> adjacent(icu::RegexPattern::compile(u"\\?=\\s+=\\?", 0, status));
    // The charset is one or more characters other than ?, the encoding one of B, b, Q or q, and
    // the text any run without ?. An unknown encoding letter or a ? inside the text means no
    // match, and those characters are copied unchanged.
    const std::unique_ptr<icu::RegexPattern> word(icu::RegexPattern::compile(u"=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?=", 0, status));
    const icu::UnicodeString input = toIcu(text);
    const std::unique_ptr<icu::RegexMatcher> joiner(adjacent->matcher(input, status));
    // replaceAll scans left to right without overlap, so in '?= =?= =?' only the first gap is
    // joined. The row 'joins that would overlap' makes decodeWords join the same way.
    const icu::UnicodeString joined = joiner->replaceAll(u"?==?", status);
    const std::unique_ptr<icu::RegexMatcher> match(word->matcher(joined, status));
    QString out;
    int32_t copied = 0;
    // Text between matches is copied as it stands, and each match goes through decodeWords on its
    // own. So the oracle trusts decodeWords on a single word and checks only how words are found
    // and joined.
    while (match->find()) {
        out += fromIcu(joined, copied, match->start(status));
        out += MIME::decodeWords(fromIcu(joined, match->start(status), match->end(status)));
        copied = match->end(status);
    }
    // Appends what follows the last match, or the whole joined text when nothing matched.
    return out + fromIcu(joined, copied);
}

}  // namespace

class MIMETextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qpDecode_data();
    void qpDecode();
    void base64Decode_data();
    void base64Decode();
    void encodingNames_data();
    void encodingNames();
    void decodeText_data();
    void decodeText();
    void strictUtf8AsQt_data();
    void strictUtf8AsQt();
    void decodeWords_data();
    void decodeWords();
    void wordsMatchThePatterns_data();
    void wordsMatchThePatterns();
};

void MIMETextTest::qpDecode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("underscoreIsSpace");
    QTest::addColumn<QByteArray>("expected");

    // Escapes are hex pairs in either letter case. =3D gives a literal = that is not read again as
    // the start of an escape.
    QTest::newRow("escapes in both cases") << QByteArray("a=3D=e4=C3=A4") << false << QByteArray("a=\xe4\xc3\xa4");
    QTest::newRow("soft break LF") << QByteArray("long=\nline") << false << QByteArray("longline");
    QTest::newRow("soft break CR LF") << QByteArray("long=\r\nline\r\n") << false << QByteArray("longline\r\n");
    // An = followed by neither two hex digits nor a line break is copied as it stands, also at the
    // end of input or before a lone CR.
    QTest::newRow("bad escape kept") << QByteArray("=G1=4") << false << QByteArray("=G1=4");
    QTest::newRow("= at the end") << QByteArray("end=") << false << QByteArray("end=");
    QTest::newRow("= and CR at the end") << QByteArray("end=\r") << false << QByteArray("end=\r");
    QTest::newRow("underscore kept in bodies") << QByteArray("a_b") << false << QByteArray("a_b");
    // Only with underscoreIsSpace does _ become a space. An escaped =5F still yields an
    // underscore, as encoded words need.
    QTest::newRow("underscore in encoded words") << QByteArray("a_b=5F") << true << QByteArray("a b_");
}

void MIMETextTest::qpDecode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, underscoreIsSpace);
    QFETCH(QByteArray, expected);
    QCOMPARE(MIME::qpDecode(input, underscoreIsSpace), expected);
}

void MIMETextTest::base64Decode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Line breaks and spaces between groups are skipped, so the three lines decode as one stream.
    QTest::newRow("lines") << QByteArray("SGVs\r\nbG8g\r\nV29y bGQ=\r\n") << QByteArray("Hello World");
    QTest::newRow("two pads") << QByteArray("YQ==") << QByteArray("a");
    // Padding may be left off: three sextets still give two bytes.
    QTest::newRow("unpadded") << QByteArray("YWI") << QByteArray("ab");
    // Characters outside the alphabet are dropped rather than failing. Here Y, Q and the two =
    // remain, the same input as the row above.
    QTest::newRow("characters outside the alphabet") << QByteArray("Y*Q-=\x01=") << QByteArray("a");
    // A failure gives an empty array, not a partial result. Five sextets leave one over that
    // cannot make a byte, and data after padding is refused as well.
    QTest::newRow("one sextet left over") << QByteArray("YWJjZ") << QByteArray();
    QTest::newRow("data after padding") << QByteArray("YQ==YQ==") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void MIMETextTest::base64Decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(MIME::base64Decode(input), expected);
}

void MIMETextTest::encodingNames_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The families mail arrives in, each by an IANA name, with a word in it.
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\xc3\xa4") << QStringLiteral("\u00e4");
    QTest::newRow("US-ASCII") << "us-ascii" << QByteArray("plain") << "plain";
    QTest::newRow("ISO-8859-1") << "iso-8859-1" << QByteArray("\xe4") << QStringLiteral("\u00e4");
    QTest::newRow("ISO-8859-2") << "ISO-8859-2" << QByteArray("\xb1") << QStringLiteral("\u0105");
    QTest::newRow("ISO-8859-5") << "iso-8859-5" << QByteArray("\xd0") << QStringLiteral("\u0430");
    QTest::newRow("ISO-8859-7") << "iso-8859-7" << QByteArray("\xe1") << QStringLiteral("\u03b1");
    QTest::newRow("ISO-8859-15") << "ISO-8859-15" << QByteArray("\xa4") << QStringLiteral("\u20ac");
    QTest::newRow("Windows-1250") << "windows-1250" << QByteArray("\x9a") << QStringLiteral("\u0161");
    QTest::newRow("Windows-1251") << "windows-1251" << QByteArray("\xc4\xe0") << QStringLiteral("\u0414\u0430");
    QTest::newRow("Windows-1252") << "Windows-1252" << QByteArray("\x80") << QStringLiteral("\u20ac");
    QTest::newRow("KOI8-R") << "koi8-r" << QByteArray("\xc4\xc1") << QStringLiteral("\u0434\u0430");
    QTest::newRow("KOI8-U") << "koi8-u" << QByteArray("\xa4") << QStringLiteral("\u0454");
    QTest::newRow("Shift_JIS") << "Shift_JIS" << QByteArray("\x93\xfa\x96\x7b") << QStringLiteral("\u65e5\u672c");
    QTest::newRow("EUC-JP") << "euc-jp" << QByteArray("\xc6\xfc\xcb\xdc") << QStringLiteral("\u65e5\u672c");
    QTest::newRow("ISO-2022-JP") << "iso-2022-jp" << QByteArray("\x1b$BF|K\\\x1b(B") << QStringLiteral("\u65e5\u672c");
    QTest::newRow("GB2312") << "gb2312" << QByteArray("\xd6\xd0\xce\xc4") << QStringLiteral("\u4e2d\u6587");
    QTest::newRow("GBK") << "GBK" << QByteArray("\xd6\xd0\xce\xc4") << QStringLiteral("\u4e2d\u6587");
    QTest::newRow("GB18030") << "GB18030" << QByteArray("\xd6\xd0\xce\xc4") << QStringLiteral("\u4e2d\u6587");
    QTest::newRow("Big5") << "big5" << QByteArray("\xa4\xa4\xa4\xe5") << QStringLiteral("\u4e2d\u6587");
    QTest::newRow("EUC-KR") << "euc-kr" << QByteArray("\xc7\xd1\xb1\xdb") << QStringLiteral("\ud55c\uae00");
    // The part after * is a language, and the name resolves as if it were absent.
    QTest::newRow("RFC 2231 language suffix") << "iso-8859-1*de" << QByteArray("\xe4") << QStringLiteral("\u00e4");
}

void MIMETextTest::encodingNames()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::optional<MIME::TextEncoding> known = MIME::encoding(charset);
    QVERIFY2(known, qPrintable(charset));
    // decode returns an optional, so comparing with an engaged optional also fails when decoding
    // refuses the bytes.
    QCOMPARE(known->decode(bytes), std::optional<QString>(text));
    // Checked on every row: a name that is not known gives no encoding at all, not a fallback.
    QVERIFY(!MIME::encoding(QStringLiteral("x-no-such-charset")));
}

void MIMETextTest::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("expected");

    QTest::newRow("declared charset") << QByteArray("\xe4") << "iso-8859-1" << QStringLiteral("\u00e4");
    // Bytes invalid in the declared charset fall back to UTF-8 when they form valid UTF-8.
    QTest::newRow("invalid in declared charset, valid UTF-8") << QByteArray("\xc3\xa4") << "us-ascii"
                                                              << QStringLiteral("\u00e4");
    QTest::newRow("unknown charset, UTF-8") << QByteArray("\xc3\xa4") << "x-unknown" << QStringLiteral("\u00e4");
    // With neither a known charset nor valid UTF-8, 0x80 is expected to read as in the
    // Windows-1252 row above.
    QTest::newRow("unknown charset, not UTF-8") << QByteArray("\xe4\x80") << "x-unknown" << QStringLiteral("\u00e4\u20ac");
    QTest::newRow("no charset") << QByteArray("caf\xc3\xa9") << "" << QStringLiteral("caf\u00e9");
    // A lead byte cut short is not refused. The expected text is a single character, as a one-byte
    // reading gives for 0x93.
    QTest::newRow("truncated multi-byte in declared charset") << QByteArray("\x93") << "shift_jis" << QStringLiteral("\u201c");
    // The byte order mark picks the byte order and is not part of the text.
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xff\xfeh\0i\0", 6) << "utf-16" << "hi";
}

void MIMETextTest::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QString, expected);
    QCOMPARE(MIME::decodeText(bytes, charset), expected);
}

// UTF-8 is read by a decoder of our own, which must take and refuse what Qt's strict decoder does.
void MIMETextTest::strictUtf8AsQt_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << QByteArray("plain");
    // ASCII runs of eight bytes or more put a multi-byte character, or a sequence cut short, right
    // after a run. A decoder that skips ASCII in blocks is tested where it goes back to single
    // bytes.
    QTest::newRow("ASCII runs around a character") << QByteArray("abcdefghijk\xc3\xa4lmnopqrstuvwxyz0123");
    QTest::newRow("cut short after eight ASCII") << QByteArray("abcdefgh\xe2\x82");
    QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80");
    QTest::newRow("first byte order mark") << QByteArray("\xef\xbb\xbfx");
    QTest::newRow("byte order mark twice") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfx");
    QTest::newRow("byte order mark inside") << QByteArray("x\xef\xbb\xbf");
    QTest::newRow("noncharacters") << QByteArray("\xef\xbf\xbe\xef\xbf\xbf\xf4\x8f\xbf\xbf");
    // Boundaries from both sides: these lowest values and the last code point before the
    // surrogates sit next to the overlong, surrogate and past-U+10FFFF rows.
    QTest::newRow("lowest of each length") << QByteArray("\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80");
    QTest::newRow("overlong two bytes") << QByteArray("\xc0\xaf");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x9f\xbf");
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("last before the surrogates") << QByteArray("\xed\x9f\xbf");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("lead byte F5") << QByteArray("\xf5\x80\x80\x80");
    QTest::newRow("cut short at the end") << QByteArray("ab\xe2\x82");
    QTest::newRow("continuation byte alone") << QByteArray("a\x80b");
    QTest::newRow("lead byte before ASCII") << QByteArray("\xc3a");
    QTest::newRow("empty") << QByteArray();
}

void MIMETextTest::strictUtf8AsQt()
{
    QFETCH(QByteArray, bytes);
    // Stateless makes a sequence cut short at the end an error instead of being kept for a later
    // call, which the rows ending mid-character rely on.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString qt = decoder.decode(bytes);
    const std::optional<MIME::TextEncoding> utf8 = MIME::encoding(QStringLiteral("utf-8"));
    QVERIFY(utf8);
    // Where Qt reports any error, the own decoder must refuse the whole input. Otherwise it must
    // give the same string, so a byte order mark is kept or dropped exactly where Qt does it.
    QCOMPARE(utf8->decode(bytes), decoder.hasError() ? std::nullopt : std::optional(qt));
}

void MIMETextTest::decodeWords_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no encoded word") << "plain = text?" << "plain = text?";
    // White space between adjacent words, folding CR LF included, is dropped, so the two halves
    // read as one phrase.
    QTest::newRow("adjacent B words joined") << "=?UTF-8?B?SGVsbG8s?= \r\n =?UTF-8?B?IFdvcmxk?=" << "Hello, World";
    QTest::newRow("Q word with underscore") << "=?iso-8859-1?q?M=E4dchen_f=FCr?= alles"
                                            << QStringLiteral("M\u00e4dchen f\u00fcr alles");
    QTest::newRow("text between words kept") << "Re: =?utf-8?Q?caf=C3=A9?= and more" << QStringLiteral("Re: caf\u00e9 and more");
    // An unknown charset is read as UTF-8 when the bytes are valid UTF-8, and otherwise as
    // decodeText reads them for an unknown charset.
    QTest::newRow("unknown charset read as UTF-8") << "=?x-bogus?Q?=C3=A4?=" << QStringLiteral("\u00e4");
    QTest::newRow("unknown charset, not UTF-8") << "=?x-bogus?Q?=E4?=" << QStringLiteral("\u00e4");
    QTest::newRow("RFC 2231 language in the charset") << "=?ISO-8859-1*de?Q?=E4?=" << QStringLiteral("\u00e4");
    // Base64 that cannot be decoded gives empty text for that word, and the text around it stays.
    QTest::newRow("invalid base64 gives nothing") << "a=?utf-8?B?Y?=b" << "ab";
    // Anything not of the encoded-word form, such as an unknown encoding letter or a missing ?=,
    // is left as it stands.
    QTest::newRow("unknown encoding letter stays") << "=?utf-8?X?abc?=" << "=?utf-8?X?abc?=";
    QTest::newRow("unclosed word stays") << "=?utf-8?Q?abc" << "=?utf-8?Q?abc";
    QTest::newRow("empty text") << "=?utf-8?Q?" "?=" << "";
    QTest::newRow("UTF-8 named in any letter case") << "=?uTF-8?b?w6Q=?=" << QStringLiteral("\u00e4");
    // A word labelled UTF-8 whose bytes are not UTF-8 still decodes. 0xE9 and a lone 0xC3 each
    // come out as one character.
    QTest::newRow("UTF-8 word that is not UTF-8") << "=?utf-8?Q?caf=E9?=" << QStringLiteral("caf\u00e9");
    QTest::newRow("UTF-8 word cut inside a character") << "x=?utf-8?Q?=C3?=y" << QStringLiteral("x\u00c3y");
    // Words far past the 75 characters RFC 2047 allows are still decoded whole.
    QTest::newRow("long Q word") << "=?utf-8?Q?" + QString(600, u'a') + "?=" << QString(600, u'a');
    QTest::newRow("long B word") << "=?utf-8?B?" + QString::fromLatin1(QByteArray(600, 'b').toBase64()) + "?=" << QString(600, u'b');
    // Non-ASCII characters in the text are kept, and the escaped bytes after them still join into
    // one UTF-8 character.
    QTest::newRow("UTF-8 word with other characters in its text")
        << QStringLiteral("=?utf-8?Q?\u00e4=C3=B6?=") << QStringLiteral("\u00e4\u00f6");
}

void MIMETextTest::decodeWords()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(MIME::decodeWords(input), expected);
}

void MIMETextTest::wordsMatchThePatterns_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("joins that would overlap") << "=?a?Q?x?= =?= =?a?Q?y?=";
    QTest::newRow("white space of every kind") << QString("=?a?Q?x?=\u00a0=?a?Q?y?=\u000b=?a?Q?z?=\u0085=?a?Q?w?=\u3000=?a?Q?v?=");
    QTest::newRow("not white space") << QString("=?a?Q?x?=\u200b=?a?Q?y?=\u180e=?a?Q?z?=");
    // The charset may hold =, a line feed, a space or a non-ASCII letter, since the pattern takes
    // any run without ?.
    QTest::newRow("charset of odd characters") << "=?=?B?QQ==?= =?a\nb?Q?x?= =?\u00e4 ?q?y?=";
    QTest::newRow("empty charset") << "=??Q?a?=";
    // Joining runs before any word is matched, so decodeWords must join at ?= =? even where the
    // side before it turns out not to be a word.
    QTest::newRow("question mark inside the text") << "=?utf-8?Q?a?b?= =?utf-8?Q?c?=";
    // Runs of = and ? test where a scan goes on after an opening that fails. A regex find tries
    // again from each later position.
    QTest::newRow("openings in a row") << "==?=?=?=?Q?a?=?=?=";
    QTest::newRow("an equals sign as the text") << "=?utf-8?q?=?=";
    QTest::newRow("words and text mixed") << "a =?x?Q?a?= \t =?x?Q?b?= c =?x?B?Yw==?=d?=";
    // Characters beyond the first plane take two UTF-16 units, so the offsets around the word must
    // not split a surrogate pair.
    QTest::newRow("beside characters beyond the first plane") << QString::fromUtf8("\U0001F600=?utf-8?Q?=F0=9F=98=80?=\U0001F600");
    // A word that opens but never closes before the end stays as text after the one that did
    // close.
    QTest::newRow("unclosed at the end") << "=?a?Q?x?= =?a?Q?y? =?a?";
}

void MIMETextTest::wordsMatchThePatterns()
{
    QFETCH(QString, input);
    QCOMPARE(MIME::decodeWords(input), byPatterns(input));
}

QTEST_GUILESS_MAIN(MIMETextTest)
#include "MIMETextTest.moc"
