/*
 * Drives the table-based recovery tests of the settings stores. `addColumns` and `addRows` fill a
 * QTest data table, and `currentCase` reads the running row back into a `Case`. `prepare` puts the
 * file into the row's state, and `verifyAfter` and `verifyReboot` check the outcome. The column
 * names and types in `addColumns` must match what `fetch` asks for in `currentCase`.
 */
#include "recoverytable.h"

#include "commandrecord.h"
#include "settings/schemavalidator.h"

#include <QTest>

namespace recoverytable {

namespace {

const QString rebootLine = QStringLiteral("shutdown -r +1");

template <typename T>
T fetch(const char *column)
{
    // `qData` hands back the current row's cell untyped, and the type id must equal the column's
    // declared type. That is why the file type travels as an int and is cast back to
    // `XML_FILE_TYPE`.
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

} // namespace

void addColumns()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("result");
    QTest::addColumn<After>("after");
    QTest::addColumn<bool>("reboot");
}

void addRows(XML_FILE_TYPE type, const QString &file, const char *state, Outcome read, Outcome write)
{
    // Each call adds two rows, read first, then write. For example, file "A.xml" in state "valid"
    // gives the rows "read A.xml valid" and "write A.xml valid".
    for (const auto &[isWrite, outcome] : {std::pair{false, read}, std::pair{true, write}}) {
        const QString name = QLatin1String(isWrite ? "write " : "read ") + file + QLatin1Char(' ')
                             + QLatin1String(state);
        QTest::newRow(qPrintable(name)) << isWrite << int(type) << file << QString::fromLatin1(state) << outcome.result
                                        << outcome.after << outcome.reboot;
    }
}

Case currentCase()
{
    return {fetch<bool>("write"),
            XML_FILE_TYPE(fetch<int>("type")),
            fetch<QString>("file"),
            fetch<QString>("state"),
            {fetch<bool>("result"), fetch<After>("after"), fetch<bool>("reboot")}};
}

QByteArray prepare(const ProgramDirectory &dir, const Case &row, const QByteArray &valid, const QByteArray &invalid)
{
    // "missing" removes the file and returns no content.
    if (row.state == QLatin1String("missing")) {
        dir.remove(row.file);
        return QByteArray();
    }
    QByteArray content;
    // "empty" is not listed below, and neither is any unknown state name; both leave `content`
    // empty, so a zero-byte file is written.
    if (row.state == QLatin1String("truncated"))
        content = valid.left(valid.size() / 2);
    else if (row.state == QLatin1String("schema-invalid"))
        content = invalid;
    else if (row.state == QLatin1String("valid"))
        content = valid;
    dir.write(row.file, content);
    return content;
}

void verifyAfter(const ProgramDirectory &dir, const Case &row, const QByteArray &original, const QString &schemaPath)
{
    switch (row.outcome.after) {
    case After::Unchanged: QCOMPARE(dir.read(row.file), original); break;
    // Factory means byte-equal to the copy of the same name under config/.
    case After::Factory: QCOMPARE(dir.read(row.file), dir.read(QStringLiteral("config/") + row.file)); break;
    // Deleted and Absent are checked alike: the file must not exist.
    case After::Deleted:
    case After::Absent: QVERIFY(!dir.exists(row.file)); break;
    case After::Rewritten:
        // A rewritten file must exist, differ from what `prepare` left there, and pass the schema.
        QVERIFY(dir.exists(row.file));
        QVERIFY(dir.read(row.file) != original);
        QVERIFY(schemavalidator::isValid(dir.read(row.file), schemaPath));
        break;
    }
}

void verifyReboot(bool expected)
{
    // An expected reboot line is waited for; an unexpected one is checked through
    // `recordedOnceDone`.
    if (expected)
        QVERIFY(CommandRecord::waitFor(rebootLine));
    else
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
}

} // namespace recoverytable
