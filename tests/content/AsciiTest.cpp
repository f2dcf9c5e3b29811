#include "content/Ascii.h"

#include <QTest>

class AsciiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isAscii_data();
    void isAscii();
};

// Bytes are tested eight at a time and the rest one by one: a byte of the top half is found in
// either part, at every place.
void AsciiTest::isAscii_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ascii");

    QTest::newRow("empty") << QByteArray() << true;
    for (const int size : {1, 7, 8, 9, 16, 17}) {
        const QByteArray plain(size, '\x7f');
        QTest::addRow("%d bytes below 0x80", size) << plain << true;
        for (int at = 0; at < size; ++at)
            QTest::addRow("%d bytes, 0x80 at %d", size, at) << QByteArray(plain).replace(at, 1, "\x80") << false;
    }
}

void AsciiTest::isAscii()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ascii);
    QCOMPARE(MIME::isAscii(bytes), ascii);
}

QTEST_GUILESS_MAIN(AsciiTest)
#include "AsciiTest.moc"
