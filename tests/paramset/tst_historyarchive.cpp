// The history as a plant's archive: the same records in a local SQLite file
// and on a real PostgreSQL server (started by the test), many writers at
// once, the queue while the server is away, and the record of every write.
#include <paramset/qparamhistory.h>

#include <pgserver.h>

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

tagParamSnapshot snapshot(int station, const QString &note, int values = 20)
{
    tagParamSnapshot s;
    s.port = QStringLiteral("/dev/ttyUSB0");
    s.station = station;
    s.drive_version = 123;
    s.machine_name = QStringLiteral("通用变频器");
    s.operation = ParamSnapshot::upload();
    s.note = note;
    for (int i = 0; i < values; ++i)
        s.values.append({QStringLiteral("F0-%1").arg(i, 2, 10, QLatin1Char('0')), i * 7 - 3});
    return s;
}

tagWriteRecord write_of(const QString &operation, int station, const QString &code, int asked, int read_back)
{
    tagWriteRecord w;
    w.port = QStringLiteral("/dev/ttyUSB0");
    w.station = station;
    w.drive_version = 123;
    w.machine_name = QStringLiteral("通用变频器");
    w.operation = operation;
    w.code = code;
    w.has_before = true;
    w.before = 10;
    w.asked = asked;
    w.has_read_back = read_back >= 0;
    w.read_back = read_back;
    w.result = ParamAudit::result_of(asked, w.has_read_back, read_back, 0);
    return w;
}

// Notes of a listing, oldest first.
QStringList notes_of(QList<tagParamSnapshot> list)
{
    std::sort(list.begin(), list.end(), [](const tagParamSnapshot &a, const tagParamSnapshot &b) { return a.id < b.id; });
    QStringList notes;
    for (const tagParamSnapshot &s : std::as_const(list))
        notes << s.note;
    return notes;
}

} // namespace

class tst_HistoryArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void migratesAVersionOneFile();
    void concurrentWritersLoseAndDoubleNothing_data();
    void concurrentWritersLoseAndDoubleNothing();
    void keepsWhatWaitsWhileTheServerIsAway();
    void recordsEveryKindOfWrite_data();
    void recordsEveryKindOfWrite();
    void opensANewerServerSchemaReadOnly();

private:
    QString location(const QString &engine, const QString &name);

    PgServer m_server;
    QTemporaryDir m_dir;
    int m_databases = 0;
};

void tst_HistoryArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No silent skip: the archive's server half is tested or the test fails.
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")), "Qt's PostgreSQL driver (libqt6sql6-psql) is missing");
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

QString tst_HistoryArchive::location(const QString &engine, const QString &name)
{
    const QString unique = QStringLiteral("%1_%2").arg(name).arg(++m_databases);
    if (engine == QLatin1String("sqlite"))
        return m_dir.filePath(unique + QStringLiteral(".sqlite"));
    return m_server.create_database(unique);
}

void tst_HistoryArchive::migratesAVersionOneFile()
{
    // A file as the first program wrote it, with one snapshot.
    const QString path = m_dir.filePath(QStringLiteral("v1.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        const char *const statements[] = {
            "CREATE TABLE snapshot (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, port TEXT NOT NULL,"
            " station INTEGER NOT NULL, drive_version INTEGER NOT NULL, machine_name TEXT NOT NULL,"
            " machine_type TEXT NOT NULL, machine_version TEXT NOT NULL, operation TEXT NOT NULL,"
            " value_count INTEGER NOT NULL)",
            "CREATE TABLE snapshot_value (snapshot INTEGER NOT NULL REFERENCES snapshot(id) ON DELETE CASCADE,"
            " position INTEGER NOT NULL, code TEXT NOT NULL, raw INTEGER NOT NULL,"
            " PRIMARY KEY (snapshot, position)) WITHOUT ROWID",
            "CREATE INDEX snapshot_by_station ON snapshot (station, drive_version)",
            "INSERT INTO snapshot VALUES (1, 1700000000000, 'COM1', 3, 7, 'm', '', '', 'upload', 2)",
            "INSERT INTO snapshot_value VALUES (1, 0, 'F0-00', 5), (1, 1, 'F0-01', -70000)",
            "PRAGMA user_version = 1",
        };
        for (const char *statement : statements)
            QVERIFY2(q.exec(QString::fromLatin1(statement)), statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    QParamHistory history(path);
    QVERIFY2(history.open(), qPrintable(history.error_string()));
    QVERIFY(history.is_writable());
    QCOMPARE(history.schema_version(), QParamHistory::kSchemaVersion);
    tagParamSnapshot old;
    QVERIFY(history.load(1, &old));
    QCOMPARE(old.station, 3);
    QCOMPARE(old.values.size(), 2);
    QCOMPARE(old.values.at(1).raw, -70000);
    QVERIFY(old.user_name.isEmpty());

    const qint64 id = history.record(snapshot(3, QStringLiteral("after the upgrade")));
    QVERIFY(id > 1);
    tagParamSnapshot made;
    QVERIFY(history.load(id, &made));
    QCOMPARE(made.note, QStringLiteral("after the upgrade"));
    QVERIFY(!made.uid.isEmpty());
    QVERIFY(!made.workstation.isEmpty());
    QCOMPARE(made.user_name.isEmpty(), qEnvironmentVariable("USER").isEmpty() && qEnvironmentVariable("LOGNAME").isEmpty());
    QCOMPARE(history.audit().size(), 0);
}

void tst_HistoryArchive::concurrentWritersLoseAndDoubleNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_HistoryArchive::concurrentWritersLoseAndDoubleNothing()
{
    QFETCH(QString, engine);
    const QString where = location(engine, QStringLiteral("writers"));
    QVERIFY2(!where.isEmpty(), qPrintable(m_server.error()));
    constexpr int kWriters = 4;
    constexpr int kEach = 100;
    std::vector<std::thread> writers;
    std::atomic<int> unsaved{0};
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            // One workstation each: its own connection, all starting on a
            // database that may not have its schema yet.
            QParamHistory history(where);
            // A record that waited too long for the lock stays queued in
            // the object and goes in with the next one.
            for (int i = 0; i < kEach; ++i)
                history.record(snapshot(w + 1, QStringLiteral("%1/%2").arg(w).arg(i, 3, 10, QLatin1Char('0'))));
            for (int tries = 0; tries < 10 && !history.flush(); ++tries) {
            }
            unsaved += history.unsaved();
        });
    }
    for (std::thread &t : writers)
        t.join();
    QCOMPARE(unsaved.load(), 0);

    QParamHistory reader(where);
    bool ok = false;
    const QList<tagParamSnapshot> all = reader.list(tagHistoryFilter(), &ok);
    QVERIFY2(ok, qPrintable(reader.error_string()));
    QCOMPARE(all.size(), kWriters * kEach);
    const QStringList notes = notes_of(all);
    QCOMPARE(QSet<QString>(notes.cbegin(), notes.cend()).size(), kWriters * kEach);
    // Each writer's records in the order it made them.
    for (int w = 0; w < kWriters; ++w) {
        const QStringList mine = notes.filter(QRegularExpression(QStringLiteral("^%1/").arg(w)));
        QStringList sorted = mine;
        sorted.sort();
        QCOMPARE(mine, sorted);
    }
    tagParamSnapshot one;
    QVERIFY(reader.load(all.first().id, &one));
    QCOMPARE(one.values.size(), 20);
    QCOMPARE(one.values.at(19).raw, 19 * 7 - 3);
}

void tst_HistoryArchive::keepsWhatWaitsWhileTheServerIsAway()
{
    const QString where = location(QStringLiteral("postgresql"), QStringLiteral("away"));
    QVERIFY2(!where.isEmpty(), qPrintable(m_server.error()));
    const QString queue = m_dir.filePath(QStringLiteral("queue.sqlite"));
    QParamHistory history(where);
    history.set_queue_file(queue);
    QVERIFY2(history.record(snapshot(1, QStringLiteral("0"))) > 0, qPrintable(history.error_string()));
    QVERIFY(history.record(snapshot(1, QStringLiteral("1"))) > 0);
    QCOMPARE(history.pending(), 0);

    // Gone while the program runs: the open connection fails, then the
    // retry time keeps further records from waiting on the network.
    QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
    QCOMPARE(history.record(snapshot(1, QStringLiteral("2"))), qint64(-1));
    QCOMPARE(history.record_write(write_of(ParamAudit::edit(), 1, QStringLiteral("F0-01"), 5, 5)), qint64(-1));
    QCOMPARE(history.record(snapshot(1, QStringLiteral("3"))), qint64(-1));
    QCOMPARE(history.pending(), 3);
    QVERIFY(!history.sync());
    QCOMPARE(history.pending(), 3);

    // Another run of the program sees what waits in the same queue file.
    {
        QParamHistory later(where);
        later.set_queue_file(queue);
        QCOMPARE(later.record(snapshot(1, QStringLiteral("4"))), qint64(-1));
        QCOMPARE(later.pending(), 4);
    }

    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY2(history.sync(), qPrintable(history.error_string()));
    QCOMPARE(history.pending(), 0);
    QVERIFY(history.sync());

    bool ok = false;
    const QList<tagParamSnapshot> all = history.list(tagHistoryFilter(), &ok);
    QVERIFY2(ok, qPrintable(history.error_string()));
    QCOMPARE(notes_of(all), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("4")}));
    tagParamSnapshot sent;
    QVERIFY(history.load(all.first().id, &sent));
    QCOMPARE(sent.values.size(), 20);
    const QList<tagWriteRecord> writes = history.audit();
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().code, QStringLiteral("F0-01"));
    // The write was made between snapshots 2 and 3 and keeps its time.
    QVERIFY(writes.first().time >= all.at(2).time);
    QVERIFY(writes.first().time <= all.at(1).time);

    // A record sent again (its first answer lost) is stored once.
    tagParamSnapshot again = snapshot(1, QStringLiteral("again"));
    again.uid = QStringLiteral("7b0e0c52-0000-4000-8000-000000000001");
    const qint64 first = history.record(again);
    QVERIFY(first > 0);
    QCOMPARE(history.record(again), first);
    QCOMPARE(history.list().size(), 6);
}

void tst_HistoryArchive::recordsEveryKindOfWrite_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_HistoryArchive::recordsEveryKindOfWrite()
{
    QFETCH(QString, engine);
    const QString where = location(engine, QStringLiteral("audit"));
    QVERIFY2(!where.isEmpty(), qPrintable(m_server.error()));
    QParamHistory history(where);
    const QStringList kinds = {ParamAudit::edit(), ParamAudit::download(), ParamAudit::compare(),
                               ParamAudit::history(), ParamAudit::tool_set(), ParamAudit::tool_download()};
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (int i = 0; i < kinds.size(); ++i) {
        tagWriteRecord w = write_of(kinds.at(i), 1 + i % 2, QStringLiteral("F0-0%1").arg(i), 100 + i, i == 1 ? 99 : 100 + i);
        if (i == 2) {
            w.has_read_back = false;
            w.exception_code = 4;
            w.result = ParamAudit::result_of(w.asked, false, 0, 4);
        }
        if (i == 3)
            w.has_before = false;
        QVERIFY2(history.record_write(w) > 0, qPrintable(history.error_string()));
    }
    bool ok = false;
    const QList<tagWriteRecord> all = history.audit(tagAuditFilter(), &ok);
    QVERIFY(ok);
    QCOMPARE(all.size(), kinds.size());
    // Newest first: the last made is the tool's download.
    QCOMPARE(all.first().operation, ParamAudit::tool_download());
    for (const tagWriteRecord &w : all) {
        QVERIFY(!w.workstation.isEmpty());
        QVERIFY(w.time >= start);
        const int i = int(kinds.indexOf(w.operation));
        QCOMPARE(w.code, QStringLiteral("F0-0%1").arg(i));
        QCOMPARE(w.asked, 100 + i);
        QCOMPARE(w.has_before, i != 3);
        if (w.has_before)
            QCOMPARE(w.before, 10);
        const QString expected = i == 1 ? ParamAudit::different() : i == 2 ? ParamAudit::refused() : ParamAudit::written();
        QCOMPARE(w.result, expected);
        QCOMPARE(w.has_read_back, i != 2);
        if (i == 2)
            QCOMPARE(w.exception_code, 4);
    }
    tagAuditFilter by_station;
    by_station.station = 2;
    QCOMPARE(history.audit(by_station).size(), 3);
    tagAuditFilter by_code;
    by_code.code = QStringLiteral("F0-01");
    QCOMPARE(history.audit(by_code).size(), 1);
    QCOMPARE(history.audit(by_code).first().read_back, 99);
    tagAuditFilter by_user;
    by_user.user_name = QStringLiteral("nobody-of-this-name");
    QCOMPARE(history.audit(by_user).size(), 0);
    tagAuditFilter later;
    later.since = QDateTime::currentDateTimeUtc().addSecs(60);
    QCOMPARE(history.audit(later).size(), 0);
}

void tst_HistoryArchive::opensANewerServerSchemaReadOnly()
{
    const QString where = location(QStringLiteral("postgresql"), QStringLiteral("newer"));
    QVERIFY2(!where.isEmpty(), qPrintable(m_server.error()));
    {
        QParamHistory history(where);
        QVERIFY2(history.record(snapshot(1, QStringLiteral("before"))) > 0, qPrintable(history.error_string()));
    }
    QVERIFY2(m_server.psql(where.section(QLatin1Char('/'), -1), QStringLiteral("UPDATE schema_info SET version = 99")),
             qPrintable(m_server.error()));
    QParamHistory history(where);
    QVERIFY(history.open());
    QVERIFY(!history.is_writable());
    QCOMPARE(history.schema_version(), 99);
    QCOMPARE(history.list().size(), 1);
    QCOMPARE(history.record(snapshot(1, QStringLiteral("refused"))), qint64(0));

    // A password has no place in the settings.
    QParamHistory with_password(QStringLiteral("postgresql://u:secret@127.0.0.1:1/x"));
    QVERIFY(!with_password.open());
    QVERIFY(with_password.error_string().contains(QLatin1String(".pgpass")));
    QVERIFY(!with_password.error_string().contains(QLatin1String("secret")));
}

QTEST_GUILESS_MAIN(tst_HistoryArchive)
#include "tst_historyarchive.moc"
