/*
 * Checks StreamConnection against ScriptedServer peers that send scripted byte pieces with pauses
 * and may close the socket. readLine returns a line without its CR LF, and readBytes returns an
 * exact count of bytes whatever line ends they contain. Errors come as MailError for closed or
 * malformed streams and PlatformError for socket failures. The timeout and overall deadline are
 * set through ConnectionTesting before a connection is made, then reset; the connection keeps the
 * values in force when it was created. The last case frames data directly in the receive buffer
 * with lineEnd, received, receive and skip.
 */
#include "net/ConnectionTesting.h"
#include "net/MailError.h"
#include "net/PlatformError.h"
#include "net/StreamConnection.h"
#include "support/ScriptedServer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

class StreamConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoLinesInOneRead();
    void crAndLfInSeparateReads();
    void loneCrOrLfDoesNotEndALine();
    void bytesWithLineEndsInside();
    void closedMidLine();
    void closedMidByteRun();
    void stallTimesOut();
    void trickleDoesNotTimeOut();
    void trickleEndsAtTheDeadline();
    void refusedPort();
    void largeByteRunInChunks();
    void lineLimit_data();
    void lineLimit();
    void framingInPlace_data();
    void framingInPlace();
};

void StreamConnectionTest::twoLinesInOneRead()
{
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.send("first\r\n\r\nthird\r\n");
        // The peer waits for a line from the client, which holds the connection open until "done"
        // is written.
        peer.readLine();
    });
    StreamConnection conn(server.host(), server.port());
    QCOMPARE(conn.readLine(), QByteArray("first"));
    // An empty line between two CR LFs comes back as an empty array.
    QCOMPARE(conn.readLine(), QByteArray(""));
    // Asking for zero bytes returns at once and leaves "third" in the buffer.
    QCOMPARE(conn.readBytes(0), QByteArray());
    QCOMPARE(conn.readLine(), QByteArray("third"));
    conn.write("done\r\n");
    // The server records the client's line without its CR LF.
    QCOMPARE(server.received(), QList<QByteArray>({"done"}));
}

void StreamConnectionTest::crAndLfInSeparateReads()
{
    ScriptedServer server([](ScriptedPeer& peer) {
        // A CR at the end of one read followed by an LF in the next still ends the line.
        peer.send("* OK hi\r");
        peer.pause(150);
        peer.send("\nnext\r\n");
    });
    StreamConnection conn(server.host(), server.port());
    QCOMPARE(conn.readLine(), QByteArray("* OK hi"));
    QCOMPARE(conn.readLine(), QByteArray("next"));
}

void StreamConnectionTest::loneCrOrLfDoesNotEndALine()
{
    ScriptedServer server([](ScriptedPeer& peer) { peer.send("a\nb\rc\r\n"); });
    StreamConnection conn(server.host(), server.port());
    // Only the CR LF pair ends a line; a lone LF or CR stays inside it.
    QCOMPARE(conn.readLine(), QByteArray("a\nb\rc"));
}

void StreamConnectionTest::bytesWithLineEndsInside()
{
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.send("{9}\r\nab\r\n");
        peer.pause(100);
        peer.send("cd\r\ne)\r\n");
    });
    StreamConnection conn(server.host(), server.port());
    QCOMPARE(conn.readLine(), QByteArray("{9}"));
    // Nine bytes are "ab\r\n" (4), "cd\r\n" (4) and "e" (1), taken across two reads. The CR LFs
    // inside them do not end anything.
    QCOMPARE(conn.readBytes(9), QByteArray("ab\r\ncd\r\ne"));
    QCOMPARE(conn.readLine(), QByteArray(")"));
}

void StreamConnectionTest::closedMidLine()
{
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.send("* OK partial");
        peer.close();
    });
    StreamConnection conn(server.host(), server.port());
    try {
        // A partial line at close raises "connection closed" instead of being returned.
        conn.readLine();
        QFAIL("a line without CR LF was handed out");
    } catch (const MailError& e) {
        QCOMPARE(e.description(), QString("connection closed"));
    }
}

void StreamConnectionTest::closedMidByteRun()
{
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.send("abc");
        peer.close();
    });
    StreamConnection conn(server.host(), server.port());
    QVERIFY_THROWS_EXCEPTION(MailError, conn.readBytes(10));
}

void StreamConnectionTest::stallTimesOut()
{
    // The short timeout is set before the connection is made and reset afterwards. The stall still
    // times out, so the connection keeps the value it was created with.
    ConnectionTesting::setTimeout(300ms);
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.send("* OK");
        peer.pause(1500);
    });
    StreamConnection conn(server.host(), server.port());
    ConnectionTesting::setTimeout(60s);
    QElapsedTimer timer;
    timer.start();
    try {
        conn.readLine();
        QFAIL("a stalled read returned");
    } catch (const PlatformError& e) {
        QVERIFY2(e.description().contains("timed out", Qt::CaseInsensitive), qPrintable(e.description()));
    }
    // The timeout fires well before the peer's 1.5 s pause ends.
    QVERIFY(timer.elapsed() < 1400);
}

void StreamConnectionTest::trickleDoesNotTimeOut()
{
    // Eleven bytes arrive 100 ms apart, about 1.1 s in all. That passes the 400 ms timeout only if
    // the timeout measures each silent gap, not the whole line.
    ConnectionTesting::setTimeout(400ms);
    ScriptedServer server([](ScriptedPeer& peer) {
        for (char c : QByteArray("slow line\r\n")) {
            peer.send(QByteArray(1, c));
            peer.pause(100);
        }
    });
    StreamConnection conn(server.host(), server.port());
    ConnectionTesting::setTimeout(60s);
    QCOMPARE(conn.readLine(), QByteArray("slow line"));
}

void StreamConnectionTest::trickleEndsAtTheDeadline()
{
    ConnectionTesting::setTimeout(400ms);
    // The deadline limits the whole read even while bytes keep coming: one '*' every 100 ms would
    // run for five seconds.
    ConnectionTesting::setDeadline(1s);
    ScriptedServer server([](ScriptedPeer& peer) {
        // The peer stops sending once a send fails, that is, after the client has given up.
        for (int n = 0; n < 50 && peer.send("*"); ++n)
            peer.pause(100);
        peer.send("\r\n");
    });
    StreamConnection conn(server.host(), server.port());
    ConnectionTesting::setTimeout(60s);
    ConnectionTesting::setDeadline(30min);
    QElapsedTimer timer;
    timer.start();
    try {
        conn.readLine();
        QFAIL("a line that trickled in for five seconds was read");
    } catch (const MailError& e) {
        QCOMPARE(e.description(), QString("unexpected answer: the server did not finish in time"));
    }
    // The read ends near the one-second deadline, not when the peer finishes.
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY_THROWS_EXCEPTION(MailError, conn.write("x"));  // the conversation is over
}

void StreamConnectionTest::refusedPort()
{
    // Port 1 on the loopback address, so the first use reports the refused connection.
    StreamConnection conn("127.0.0.1", 1);  // creation alone never fails
    try {
        conn.write("x");
        QFAIL("a write to a closed port succeeded");
    } catch (const PlatformError& e) {
        QVERIFY2(e.description().contains("refused", Qt::CaseInsensitive), qPrintable(e.description()));
    }
}

void StreamConnectionTest::largeByteRunInChunks()
{
    // Thirty full 1 MiB chunks plus a 7-byte last piece; each piece starts with '\n', giving 31
    // newlines.
    const qint64 size = 30 * 1024 * 1024 + 7;
    ScriptedServer server([size](ScriptedPeer& peer) {
        QByteArray chunk(1 << 20, 'x');
        chunk[0] = '\n';
        for (qint64 sent = 0; sent < size; sent += chunk.size())
            peer.send(chunk.left(std::min<qint64>(chunk.size(), size - sent)));
        peer.send("tail\r\n");
    });
    StreamConnection conn(server.host(), server.port());
    const QByteArray bytes = conn.readBytes(size);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(bytes.count('\n'), 31);
    QCOMPARE(conn.readLine(), QByteArray("tail"));
}

void StreamConnectionTest::lineLimit_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("then");  // after a pause; then the server hangs up
    QTest::addColumn<QString>("result");   // the line, or the error

    // readLine(8) allows at most 8 bytes before the CR LF.
    const QString tooLong = "unexpected answer: a line longer than 8 bytes";
    QTest::newRow("as long as the limit") << QByteArray("12345678\r\n") << QByteArray() << "12345678";
    // The CR sitting at the limit does not count against it, and its LF arrives a second later.
    QTest::newRow("CR at the limit, LF in the next read") << QByteArray("12345678\r") << QByteArray("\n") << "12345678";
    QTest::newRow("a byte more") << QByteArray("123456789\r\n") << QByteArray() << tooLong;
    // Ten bytes without a line end already exceed the limit. The error must come at once rather
    // than after the peer's one-second pause.
    QTest::newRow("no line end: no waiting for more") << QByteArray("1234567890") << QByteArray("\r\n") << tooLong;
}

void StreamConnectionTest::lineLimit()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, then);
    QFETCH(QString, result);
    ScriptedServer server([first, then](ScriptedPeer& peer) {
        peer.send(first);
        peer.pause(1000);
        peer.send(then);
    });
    StreamConnection conn(server.host(), server.port());
    QElapsedTimer timer;
    timer.start();
    QString got;
    try {
        got = QString::fromUtf8(conn.readLine(8));
    } catch (const MailError& e) {
        got = e.description();
        // Only the error path is timed, because a correct line may have to wait for the second
        // piece.
        QVERIFY(timer.elapsed() < 900);
    }
    QCOMPARE(got, result);
}

void StreamConnectionTest::framingInPlace_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");  // sent one after another with a pause between
    QTest::addColumn<QString>("framed");            // "{n}", the n bytes and the line after them, or the error

    const QString whole = "{5}\r\nab\r\nc)\r\n";
    QTest::newRow("in one read") << QList<QByteArray>{"{5}\r\nab\r\nc)\r\nnext\r\n"} << "{5}\r\nab\r\nc)";
    QTest::newRow("the line after the bytes ends in the next read")
        << QList<QByteArray>{"{5}\r\nab\r\nc)\r", "\nnext\r\n"} << "{5}\r\nab\r\nc)";
    QTest::newRow("a read ending inside the bytes' CR LF")
        << QList<QByteArray>{"{5}\r\nab\r", "\nc", ")\r\nnext\r\n"} << "{5}\r\nab\r\nc)";
    QTest::newRow("a byte at a time") << [&whole] {
        QList<QByteArray> bytes;
        for (const QChar c : whole + "next\r\n")
            bytes.append(QByteArray(1, char(c.unicode())));
        return bytes;
    }() << "{5}\r\nab\r\nc)";
    QTest::newRow("the line after the bytes too long")
        << QList<QByteArray>{"{2}\r\nab123456789\r\nnext\r\n"} << "unexpected answer: a line longer than 8 bytes";
}

// A reader frames in the buffer itself: a line, the bytes it announces, the line after them.
void StreamConnectionTest::framingInPlace()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, framed);
    ScriptedServer server([pieces](ScriptedPeer& peer) {
        for (const QByteArray& piece : pieces) {
            peer.send(piece);
            // The byte-at-a-time row has many pieces, so it pauses only 5 ms between them to stay
            // short.
            peer.pause(pieces.size() > 3 ? 5 : 100);
        }
        peer.readLine();
    });
    StreamConnection conn(server.host(), server.port());
    QString got;
    try {
        // lineEnd returns the index of the line's CR. For "{5}\r\n…" that is 3, so received(3) is
        // "{5}", the digits between the braces give 5, and bytesEnd is 3 + 2 + 5 = 10.
        const qsizetype first = conn.lineEnd(0, 8);
        const qsizetype bytesEnd = first + 2 + conn.received(first).sliced(1, first - 2).toLongLong();
        // receive waits until at least bytesEnd bytes are buffered. The search for the next line
        // end then starts after the bytes, so their own CR LF is skipped.
        conn.receive(bytesEnd);
        // The limit counts from the search start: in the last row, nine bytes follow the two
        // announced bytes and that exceeds 8.
        const qsizetype end = conn.lineEnd(bytesEnd, 8);
        // received returns the buffer from its start, so the result holds the announcement, the
        // bytes and the closing line together.
        got = QString::fromUtf8(conn.received(end));
        // Dropping through the CR LF leaves "next" for an ordinary readLine.
        conn.skip(end + 2);
        QCOMPARE(conn.readLine(), QByteArray("next"));
    } catch (const MailError& e) {
        got = e.description();
    }
    QCOMPARE(got, framed);
}

QTEST_GUILESS_MAIN(StreamConnectionTest)
#include "StreamConnectionTest.moc"
