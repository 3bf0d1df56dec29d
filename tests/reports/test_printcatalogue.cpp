// The template catalogue on both databases: the titles of an index, loading a
// template's stream with the two refusals, and deleting both rows or neither.
#include "DefaultTemplatesUnit.h"
#include "PrintCatalogueUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SecondWorkstation.h"
#include "SqlHelpers.h"
#include "SysRoutinesUnit.h"
#include "TabuloStoreUnit.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include <QRegularExpression>
#include <QTest>

namespace {

// The name is pasted into the SQL text by concatenation, since a table name cannot be bound as a
// parameter the way the row values are.
const QString Content = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Writes the catalogue row first and then the content row under the same id. A null stream,
// QByteArray(), skips the second insert and leaves an entry without content, while QByteArray("x")
// gives both rows. The content insert is not tried when the catalogue insert fails.
bool seed(const QString& index, const QString& name, const QString& type, const QString& id, const QByteArray& stream)
{
    return ExecSqlOnDatabase(QXDatabaseName,
                             QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, "
                                            "PRINT_ID) VALUES (?, ?, ?, ?)"),
                             {index, name, type, id})
           && (stream.isNull()
               || ExecSqlOnDatabase(QXDatabaseName,
                                    QStringLiteral("INSERT INTO ") + Content
                                        + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                                    {id, stream}));
}

using QxTest::Count;

} // namespace

// Qt Test runs each slot once for every row its _data twin adds, so each case below is repeated
// per database. Each run opens its database and creates the schema before it seeds, so the counts
// are absolute numbers and not differences.
class TestPrintCatalogue : public QObject {
    Q_OBJECT

private slots:
    void listsEveryTemplateOfTheIndex_data() { QxTest::AddBackendRows(); }
    void listsEveryTemplateOfTheIndex()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The index must start empty, or the nine rows counted below would include something the
        // test did not seed.
        QVERIFY(CatalogueEntries(QXDatabaseName, QStringLiteral("001")).isEmpty());
        // Nine titles: all are listed (the list scrolls), the other index's not.
        for (int i = 1; i <= 9; ++i)
            QVERIFY(seed("001", QStringLiteral("目录%1").arg(i), i % 2 ? "MD" : "M", QStringLiteral("BX%1").arg(i),
                         QByteArray("x")));
        // "001D" begins with "001", so a lookup by prefix instead of by equality would list this
        // row too and give ten instead of nine.
        QVERIFY(seed("001D", "其他", "M", "BX99", QByteArray("x")));
        const QList<TCatalogueEntry> list = CatalogueEntries(QXDatabaseName, QStringLiteral("001"));
        QCOMPARE(list.size(), 9);
        // Odd numbers are seeded as MD and even ones as M, so the row inserted first (1) is an MD.
        // An M at the front therefore shows that the list is ordered and does not follow the order
        // of insertion.
        QCOMPARE(list.first().Type, QStringLiteral("M"));
        QCOMPARE(list.last().Type, QStringLiteral("MD"));
        // The tenth fits, an eleventh not; another index is counted apart.
        QVERIFY(CatalogueHasRoom(QXDatabaseName, QStringLiteral("001")));
        // Nine from the loop and this one make ten, which uses up the last place: the same
        // question that was answered yes just above must now be answered no.
        QVERIFY(seed("001", "目录10", "M", "BX10", QByteArray("x")));
        QVERIFY(!CatalogueHasRoom(QXDatabaseName, QStringLiteral("001")));
        QVERIFY(CatalogueHasRoom(QXDatabaseName, QStringLiteral("001D")));
        // The listing has to return the tenth entry as well, so that what the limit counts and
        // what the user sees agree.
        QCOMPARE(CatalogueEntries(QXDatabaseName, QStringLiteral("001")).size(), CatalogueLimit);
    }

    void loadsTheStreamOrRefuses_data() { QxTest::AddBackendRows(); }
    void loadsTheStreamOrRefuses()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        const QByteArray stream = DefaultTemplateStream(QStringLiteral("200700000007"));
        QVERIFY(seed("001", "档案资料", "M", "001", stream));
        // The stream is a good one, so the only thing that can refuse this entry is its type.
        QVERIFY(seed("001", "错类型", "X", "BX1", stream));
        // Here it is the other way round: MD is an accepted type, but the null stream leaves no
        // content row to load.
        QVERIFY(seed("001", "无内容", "MD", "BX2", QByteArray()));
        const QList<TCatalogueEntry> list = CatalogueEntries(QXDatabaseName, QStringLiteral("001"));
        QCOMPARE(list.size(), 3);
        // The entries are told apart by name, so the checks do not depend on the order in which
        // the list returns them.
        for (const TCatalogueEntry& e : list) {
            const TTemplateLoad load = LoadCatalogueTemplate(QXDatabaseName, Content, e);
            if (e.Name == QStringLiteral("档案资料")) {
                QVERIFY(load.Ok());
                QCOMPARE(load.Stream, stream);
            } else if (e.Name == QStringLiteral("错类型")) {
                QCOMPARE(load.Message, QStringLiteral("没有打印字段列表"));
            } else {
                QCOMPARE(load.Message, QStringLiteral("数据库里没有找到报表模版文件"));
            }
        }
        // A table name from outside the five is never put into a statement.
        const TTemplateLoad outside =
            LoadCatalogueTemplate(QXDatabaseName, QStringLiteral("SYS_USER_TABLE"), list.first());
        // The text is the same as for an entry whose content row is missing; a table name gets no
        // message of its own.
        QCOMPARE(outside.Message, QStringLiteral("数据库里没有找到报表模版文件"));
    }

    void deletesBothRowsOrNeither_data() { QxTest::AddBackendRows(); }
    void deletesBothRowsOrNeither()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed("001", "甲", "M", "BX1", QByteArray("a")));
        QVERIFY(seed("001", "乙", "M", "BX2", QByteArray("b")));
        const QList<TCatalogueEntry> list = CatalogueEntries(QXDatabaseName, QStringLiteral("001"));
        QCOMPARE(list.size(), 2);
        // The two entries are picked by title and not by position, so that the test holds
        // whichever of them the list puts first.
        const TCatalogueEntry first = list[0].Name == QStringLiteral("甲") ? list[0] : list[1];
        const TCatalogueEntry second = list[0].Name == QStringLiteral("甲") ? list[1] : list[0];
        QVERIFY(DeleteCatalogueTemplate(QXDatabaseName, Content, first));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_NAME = ?", {first.Name}), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = ?", {first.Id}), 0);
        // The other template's content must survive, which a delete not limited to the one id
        // would not allow.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = ?", {second.Id}), 1);

        // The catalogue delete fails after the content row went: both stay.
        if (db.IsPostgres()) {
            // PostgreSQL needs a trigger function for this; its exception makes the delete
            // statement fail and with it the transaction it runs in.
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      "CREATE FUNCTION QX_REFUSE() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                      "'refused'; END $$ LANGUAGE plpgsql"));
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TRIGGER QX_REFUSE_DELETE BEFORE DELETE ON "
                                                      "SYS_PRINT_NAME_TABLE FOR EACH ROW EXECUTE FUNCTION QX_REFUSE()"));
        } else {
            // SQLite takes the body in the trigger itself. RAISE(ABORT) undoes only the failing
            // statement, so the content row deleted before it comes back only when the whole
            // transaction is rolled back.
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TRIGGER QX_REFUSE_DELETE BEFORE DELETE ON "
                                                      "SYS_PRINT_NAME_TABLE BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        QVERIFY(!DeleteCatalogueTemplate(QXDatabaseName, Content, second));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_NAME = ?", {second.Name}), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = ?", {second.Id}), 1);
        // And a table outside the five deletes nothing.
        QVERIFY(!DeleteCatalogueTemplate(QXDatabaseName, QStringLiteral("SYS_USER_TABLE"), second));
    }

    // A new template: both rows or neither, under an id with the workstation number
    // that skips ids already taken; a full index and a title it has are refused.
    void storesANewTemplateWhole_data() { QxTest::AddBackendRows(); }
    void storesANewTemplateWhole()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The id pattern checked below contains this number, so it must be set before the first id
        // is asked for.
        WorkstationNumber = QStringLiteral("7");
        const QString first = NewCatalogueTemplateId(QXDatabaseName, Content);
        // "BX", the workstation number 7 and twelve digits: 2 + 1 + 12 gives the 15 characters
        // checked again on the saved id.
        QVERIFY2(QRegularExpression(QStringLiteral("^BX7[0-9]{12}$")).match(first).hasMatch(), qPrintable(first));
        // Taken in the content table only (a row left by an old delete): the next second.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("INSERT INTO ") + Content
                                                      + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                                  {first, QByteArray("old")}));
        const TCatalogueSave saved =
            StoreNewCatalogueTemplate(QXDatabaseName, Content, "001", "M", QStringLiteral("新目录"), QByteArray("new"));
        QVERIFY2(saved.Ok(), qPrintable(saved.Message));
        QVERIFY(saved.Id != first);
        QCOMPARE(saved.Id.left(3), QStringLiteral("BX7"));
        QCOMPARE(saved.Id.size(), 15);
        // Id, index, type and title are asked for in one condition, so they must all stand in the
        // same row.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ? AND PRINT_INDEX = '001' AND "
                       "PRINT_TYPE = 'M' AND PRINT_NAME = ?",
                       {saved.Id, QStringLiteral("新目录")}),
                 1);
        // The new template is the only one under this index, so first() is that entry; the "old"
        // content row has no catalogue row and is not listed.
        const TTemplateLoad load = LoadCatalogueTemplate(
            QXDatabaseName, Content, CatalogueEntries(QXDatabaseName, QStringLiteral("001")).first());
        QCOMPARE(load.Stream, QByteArray("new"));

        // Only one template is stored at this point, so the refusal can come from the title and
        // not from the limit.
        const TCatalogueSave twice =
            StoreNewCatalogueTemplate(QXDatabaseName, Content, "001", "M", QStringLiteral("新目录"), QByteArray("x"));
        QCOMPARE(twice.Message, QStringLiteral("报表模板标题重复"));
        // Nine seeded rows, 2 to 10, join the saved one and fill the index. Their ids begin with
        // BX0 and so stay apart from the ids made for workstation 7.
        for (int i = 2; i <= CatalogueLimit; ++i)
            QVERIFY(seed("001", QStringLiteral("目录%1").arg(i), "M", QStringLiteral("BX0%1").arg(i), QByteArray("x")));
        // The title is new to the index, which leaves the limit as the only reason to refuse.
        const TCatalogueSave full =
            StoreNewCatalogueTemplate(QXDatabaseName, Content, "001", "M", QStringLiteral("第十一"), QByteArray("x"));
        QCOMPARE(full.Message, QStringLiteral("不能超过10个报表"));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = '001'", {}), CatalogueLimit);

        // The content insert fails after the catalogue row: neither stays.
        if (db.IsPostgres()) {
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      "CREATE FUNCTION QX_REFUSE_IN() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                      "'refused'; END $$ LANGUAGE plpgsql"));
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TRIGGER QX_REFUSE_INSERT BEFORE INSERT ON "
                                                      "SYS_PRINT_ARCHIVE_LEND_TABLE FOR EACH ROW EXECUTE FUNCTION "
                                                      "QX_REFUSE_IN()"));
        } else {
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TRIGGER QX_REFUSE_INSERT BEFORE INSERT ON "
                                                      "SYS_PRINT_ARCHIVE_LEND_TABLE BEGIN SELECT RAISE(ABORT, "
                                                      "'refused'); END"));
        }
        // Index 001N is empty and the title unused, so neither earlier refusal applies and the
        // save gets as far as the trigger on the content table.
        const TCatalogueSave broken = StoreNewCatalogueTemplate(
            QXDatabaseName, QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"), "001N", "MD", QStringLiteral("借阅"),
            QByteArray("x"));
        QCOMPARE(broken.Message, QStringLiteral("报表模板保存过程发生错误"));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = '001N'", {}), 0);
        WorkstationNumber.clear();
    }

    // Two workstations save the tenth template of an index at the same moment,
    // through the catalogue or the template editor. The first holds its
    // transaction open until the second waits; the second is refused, and the
    // index keeps ten.
    void twoTenthTemplatesGiveOneRefusal_data()
    {
        // The backend column comes first because ForEachBackend's row callback fills it; the rows
        // below then stream only the two remaining values.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("firstVia");
        QTest::addColumn<QString>("secondVia");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Both ways of saving are paired with themselves and with each other in either order,
            // so a wait that worked only between two saves of the same kind would show.
            for (const auto& [first, second] : {std::pair{"catalogue", "catalogue"}, std::pair{"editor", "editor"},
                                                std::pair{"catalogue", "editor"}, std::pair{"editor", "catalogue"}})
                row(QString::asprintf("%s then %s", first, second)) << QString(first) << QString(second);
        });
    }
    void twoTenthTemplatesGiveOneRefusal()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, firstVia);
        QFETCH(QString, secondVia);
        QVERIFY(QxTest::CreateSchema());
        WorkstationNumber = QStringLiteral("7");
        // Nine templates leave exactly one place for the two saves to compete for.
        for (int i = 1; i < CatalogueLimit; ++i)
            QVERIFY(seed("001", QStringLiteral("目录%1").arg(i), "M", QStringLiteral("BX0%1").arg(i), QByteArray("x")));
        // Reduces both ways of saving to their message, where an empty text means the template was
        // stored.
        const auto save = [](const QString& via, const QString& connection, const QString& title) {
            if (via == QLatin1String("catalogue"))
                return StoreNewCatalogueTemplate(connection, Content, "001", "M", title, QByteArray("new")).Message;
            TCatalogueSaveRequest r;
            r.Table = Content;
            r.Index = QStringLiteral("001");
            r.Type = QStringLiteral("M");
            r.Title = title;
            r.Stream = QByteArray("new");
            return SaveTemplateToCatalogue(connection, r).Message;
        };

        // Everything the other thread uses outlives it.
        const QString other = QStringLiteral("qx_other_workstation");
        // Read before the thread starts, because the thread needs it to recognise when this
        // connection is the one waiting.
        const qint64 mine = QxTest::BackendPid(QXDatabaseName);
        // Starts as a text that is not empty, so a thread that never got to its save cannot pass
        // for a successful one.
        QString firstMessage = QStringLiteral("not saved");
        QxTest::TSignal savedInside;
        QxTest::TWorkstationThread first(db, other);
        QVERIFY(first.Start([&] {
            // This outer transaction is opened before the save, so the new row stays uncommitted
            // until Commit() even though the save itself has returned.
            TTransactionScope held(other);
            firstMessage = save(firstVia, other, QStringLiteral("甲"));
            savedInside.Raise();
            QxTest::WaitUntilBlocked(other, mine);
            held.Commit();
        }));
        // Without this wait the main thread might save first and take the place meant for the
        // other workstation.
        QVERIFY(savedInside.Wait());
        // This call has to wait in the database until the thread commits. If it counted the rows
        // before waiting, it would see nine and let an eleventh template in.
        const QString secondMessage = save(secondVia, QXDatabaseName, QStringLiteral("乙"));
        // The thread writes firstMessage, so it may be read only after the join.
        QVERIFY2(first.Join(), qPrintable(first.Error()));
        QCOMPARE(firstMessage, QString());
        QCOMPARE(secondMessage, QStringLiteral("不能超过10个报表"));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = '001'", {}), CatalogueLimit);
        // The total alone would also be ten if the wrong save had won; this shows that the kept
        // one is the first.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_NAME = ?", {QStringLiteral("甲")}), 1);
        WorkstationNumber.clear();
    }
};

// QTEST_MAIN supplies main() and the application object. The moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestPrintCatalogue)
#include "test_printcatalogue.moc"
