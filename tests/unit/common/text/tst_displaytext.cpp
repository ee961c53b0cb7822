// Texts from outside as the desktop programs show them: hostile host names and display
// strings come out as one line of printable text; what a display reports about itself as
// printable ASCII without markup.

#include "text/displaytext.h"

#include <QTest>

// oneLine cleans Unicode names for one line of display; plain filters raw bytes a display reports
// down to printable ASCII.
class TestDisplayText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesShowAsOneLine_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("shown");

        // Text shaped like a second entry with its address, which a line break would put on a row
        // of its own.
        const QString fake = QStringLiteral("player1 (10.231.0.11)");
        QTest::newRow("a plain name") << "lobby-2"
                                      << "lobby-2";
        QTest::newRow("CR") << "evil\r" + fake << "evil " + fake;
        // The CR LF pair collapses into a single blank, not two.
        QTest::newRow("CR LF: one blank") << fake + "\r\nreal" << fake + " real";
        QTest::newRow("LF") << QStringLiteral("a\nb") << "a b";
        QTest::newRow("line separator U+2028") << QStringLiteral(u"a\u2028b") << "a b";
        QTest::newRow("paragraph separator U+2029") << QStringLiteral(u"a\u2029b") << "a b";
        QTest::newRow("next line U+0085") << QStringLiteral(u"a\u0085b") << "a b";
        QTest::newRow("tab, vertical tab, form feed") << QStringLiteral("a\t\v\fb") << "a b";
        // The override between CR and LF is dropped, and the breaks on each side of it still yield
        // one blank.
        QTest::newRow("breaks with a removed character between them: one blank")
            << QStringLiteral(u"a\r\u202E\nb") << "a b";
        // The override would show the reversed address the right way round; with it removed, the
        // characters show in the order they were typed.
        QTest::newRow("right-to-left override")
            << QStringLiteral(u"player1 \u202E)11.0.132.01(") << "player1 )11.0.132.01(";
        QTest::newRow("embeddings, isolates and their ends")
            << QStringLiteral(u"\u202Ax\u202C\u202By\u202C\u2066z\u2069\u2067w\u2069\u2068v\u2069\u202Du") << "xyzwvu";
        QTest::newRow("directional marks") << QStringLiteral(u"\u200Ea\u200Fb\u061Cc") << "abc";
        QTest::newRow("zero-width characters and the byte-order mark")
            << QStringLiteral(u"pla\u200Byer\u200C1\u200D\u2060\uFEFF") << "player1";
        QTest::newRow("soft hyphen") << QStringLiteral(u"play\u00ADer") << "player";
        // ESC, \x01 and DEL go, but the text of the colour sequence stays, so no terminal escape
        // survives.
        QTest::newRow("other controls, DEL") << QStringLiteral("a\x01\x1b[31mb\x7f") << "a[31mb";
        QTest::newRow("private use") << QStringLiteral(u"a\uE000b") << "ab";
        QTest::newRow("unassigned code point") << QStringLiteral(u"a\u0378b") << "ab";
        // A lone surrogate is replaced with U+FFFD, not dropped.
        QTest::newRow("a lone surrogate: the replacement character")
            << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") << QStringLiteral(u"a\uFFFDb");
        QTest::newRow("letters of any script, symbols, combining marks stay")
            << QStringLiteral(u"T\u00FCr \U0001F600 \u65E5\u672C e\u0301 \u05D0\u05D1")
            << QStringLiteral(u"T\u00FCr \U0001F600 \u65E5\u672C e\u0301 \u05D0\u05D1");
        // oneLine does not escape markup; whoever shows the result must show it as plain text.
        QTest::newRow("no-break space and markup characters stay: shown as plain text")
            << QStringLiteral(u"a\u00A0<b>&amp;") << QStringLiteral(u"a\u00A0<b>&amp;");
        QTest::newRow("empty") << QString() << QString();
    }

    void namesShowAsOneLine()
    {
        QFETCH(QString, announced);
        QFETCH(QString, shown);
        QCOMPARE(displaytext::oneLine(announced), shown);
    }

    void displayReportsShowAsPlainAscii_data()
    {
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QString>("shown");

        QTest::newRow("a name") << QByteArray("DELL P2419H") << "DELL P2419H";
        // No trimming: leading and trailing blanks are kept.
        QTest::newRow("padding blanks stay") << QByteArray("  LG TV   ") << "  LG TV   ";
        // Only '<', '>' and '&' go, so "&lt;" becomes "lt;".
        QTest::newRow("markup characters go") << QByteArray("<b>Panel</b>&lt;") << "bPanel/blt;";
        // Each byte above 0x7F goes on its own: the two UTF-8 bytes of é and 0xFF leave "Panl".
        QTest::newRow("bytes beyond ASCII go") << QByteArray("Pan\xc3\xa9l\xff") << "Panl";
        // Unlike oneLine, breaks and tabs become no blank at all.
        QTest::newRow("controls and line breaks go") << QByteArray("A\x01"
                                                                   "B\x7f\tC\r\nD")
                                                     << "ABCD";
    }

    void displayReportsShowAsPlainAscii()
    {
        QFETCH(QByteArray, reported);
        QFETCH(QString, shown);
        QCOMPARE(displaytext::plain(reported), shown);
    }
};

QTEST_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
