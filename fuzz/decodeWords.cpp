#include "FuzzInput.h"
#include "content/MIMEText.h"

#include <QStringDecoder>

#include <cstdlib>

// Encoded words, and UTF-8 read by the decoder of our own, which must agree with Qt's strict one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MIME::decodeWords(fuzzText(data, size));
    const QByteArrayView bytes = fuzzBytes(data, size);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString qt = decoder.decode(bytes);
    static const std::optional<MIME::TextEncoding> utf8 = MIME::encoding(QStringLiteral("utf-8"));
    if (utf8->decode(bytes) != (decoder.hasError() ? std::nullopt : std::optional(qt)))
        std::abort();
    return 0;
}
