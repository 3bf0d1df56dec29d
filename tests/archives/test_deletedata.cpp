// The deletion of obsolete data: returned loans of a year, the volumes a
// preview lists with everything they hold, and all archive data.
#include "DeleteArchivesFormUnit.h"
#include "DeleteFormUnit.h"
#include "QXEditUnit.h"
#include "QXMainUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include "WorkspaceFixture.h"
#include "YearFormUnit.h"
#include <QGroupBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace QxTest;

namespace {

// Rights on "过时数据删除" (group 2, program 2), flags as in AddUserWithRights.
bool grantDeletion(const QString& id, bool admin, const QString& flags)
{
    if (!AddUserWithRights(id, admin, 1, QStringLiteral("0000000")))
        return false;
    // The user's key comes first in the list, followed by the seven rights in the order of the
    // columns below.
    QVariantList values{id};
    // mid gives an empty string past the end, so a short flags text leaves the remaining rights at
    // 否. "1000000" sets ADD_RIGHT to 是 and the other six to 否.
    for (int i = 0; i < 7; ++i)
        values << (flags.mid(i, 1) == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否"));
    return Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                               "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                               "VALUES (?, 2, 2, ?, ?, ?, ?, ?, ?, ?)"),
                values);
}

// An invalid returned value means the loan is still out. It is bound as a null of type date, so
// the database driver knows the type of the parameter even without a value.
bool addLoan(const QString& id, const QString& volume, const QDate& lent, const QVariant& returned)
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                               "RETURN_DATE) VALUES (?, ?, ?, ?, ?)"),
                {id, volume, QStringLiteral("张三"), lent, returned.isValid() ? returned : QVariant(QMetaType(QMetaType::QDate))});
}

// Volume V with a document D, an electronic document F, a picture P of the
// document and a loan L, all keyed by the volume's key.
bool addVolumeWithDependants(const QString& key, const QString& type, const QString& number)
{
    // The inserts run in this order and stop at the first that fails; each owner goes in before
    // the rows that refer to it. Key V1 gives V1-D, V1-F, V1-P and V1-L, and leftOf builds the
    // same keys. The picture belongs to the document V1-D, so a deletion has to go through the
    // document to reach it.
    return AddVolume(key, type, number, QStringLiteral("题名") + number)
        && Exec("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
                "VALUES (?, ?, ?)",
                {key, key + "-D", number + "-1"})
        && Exec("INSERT INTO QX_MARCHIVE_MASTER_FILE_TABLE (ARCHIVE_RECORD_ID, FILE_RECORD_ID, FILE_TITLE_NAME, "
                "FILE_ORDER) VALUES (?, ?, 'f.pdf', 1)",
                {key, key + "-F"})
        && Exec("INSERT INTO QX_MARCHIVE_DETAIL_FILE_TABLE (FILE_RECORD_ID, FILE_SAVE_NAME) VALUES (?, ?)",
                {key + "-F", QByteArray("%PDF")})
        && Exec("INSERT INTO QX_DARCHIVE_MASTER_PICTURE_TABLE (DETAIL_RECORD_ID, PICTURE_RECORD_ID, PICTURE_TITLE_NAME, "
                "PICTURE_ORDER) VALUES (?, ?, 'p.jpg', 1)",
                {key + "-D", key + "-P"})
        && Exec("INSERT INTO QX_DARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID, PICTURE_SAVE_NAME) VALUES (?, ?)",
                {key + "-P", QByteArray("\xFF\xD8")})
        && addLoan(key + "-L", key, QDate(2020, 5, 1), QDate(2020, 6, 1));
}

bool fillArchive()
{
    // Type 001001 lies under 001, and 002 stands beside them. Choosing type 001 therefore takes in
    // V1 and V2 and must leave V3 alone.
    return CreateArchiveTypeTables() && AddArchiveType("001", "文书档案", "G001", 1)
        && AddArchiveType("001001", "永久", "001", 1) && AddArchiveType("002", "科技档案", "G001", 2)
        && addVolumeWithDependants("V1", "001", "A1") && addVolumeWithDependants("V2", "001001", "A2")
        && addVolumeWithDependants("V3", "002", "B1");
}

// What is left of each volume's rows: "V1:vdfcpyl" letters for volume,
// document, file header, file content, picture header, picture content, loan.
QString leftOf(const QString& key)
{
    // A volume that is entirely gone gives "V1:", one without dependants gives "V4:v".
    QString s = key + ":";
    const auto has = [&](const QString& sql, const QString& k) { return Count(sql, {k}) > 0; };
    s += has("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", key) ? "v" : "";
    // Each dependant is looked up by its own key and not through its volume, so a row left behind
    // without its owner still shows its letter.
    s += has("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = ?", key + "-D") ? "d" : "";
    s += has("SELECT COUNT(*) FROM QX_MARCHIVE_MASTER_FILE_TABLE WHERE FILE_RECORD_ID = ?", key + "-F") ? "f" : "";
    s += has("SELECT COUNT(*) FROM QX_MARCHIVE_DETAIL_FILE_TABLE WHERE FILE_RECORD_ID = ?", key + "-F") ? "c" : "";
    s += has("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_PICTURE_TABLE WHERE PICTURE_RECORD_ID = ?", key + "-P") ? "p" : "";
    s += has("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE WHERE PICTURE_RECORD_ID = ?", key + "-P") ? "y" : "";
    s += has("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_ID = ?", key + "-L") ? "l" : "";
    return s;
}

// What leftOf puts after the colon for a volume from addVolumeWithDependants that nothing has
// touched.
const QString Whole = QStringLiteral("vdfcpyl");

// The year is captured by value because the step runs later, when the dialog opens, and the
// caller's string may be gone by then.
TModalScript::TStep TypeYear(const QString& year)
{
    return [year](QWidget* w) {
        auto* dialog = qobject_cast<TYearForm*>(w);
        QVERIFY(dialog);
        dialog->YearEdit->setText(year);
        dialog->Button_ok->click();
    };
}

// The preview itself, once its start dialogs are answered.
TModalScript::TStep InPreview(std::function<void(TDeleteArchivesForm*)> act)
{
    return [act](QWidget* w) {
        auto* preview = qobject_cast<TDeleteArchivesForm*>(w);
        // The window title is the failure text, so a run that meets some other dialog here says
        // which one it was.
        QVERIFY2(preview, qPrintable(w->windowTitle()));
        act(preview);
    };
}

// Makes the deletion of one loan fail and lets the others through, so a deletion of several
// volumes breaks part way and not at its first statement. PostgreSQL needs a function and a
// trigger that calls it; SQLite takes the condition and the error in the trigger itself.
void plantFailureOnLoanDelete(bool postgres, const QString& loanId)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    if (postgres) {
        // RETURN OLD lets the deletion of other loans go on. A BEFORE trigger that returned NULL
        // would skip those rows without an error.
        QVERIFY2(q.exec(QStringLiteral("CREATE FUNCTION qx_planted_failure() RETURNS trigger AS $$ BEGIN IF OLD.LEND_ID = "
                                       "'%1' THEN RAISE EXCEPTION 'planted failure'; END IF; RETURN OLD; END $$ "
                                       "LANGUAGE plpgsql")
                            .arg(loanId)),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec("CREATE TRIGGER qx_planted BEFORE DELETE ON QX_ARCHIVE_LEND_TABLE FOR EACH ROW "
                       "EXECUTE FUNCTION qx_planted_failure()"));
    } else {
        // RAISE(ABORT) undoes the current statement but leaves the transaction open, so undoing
        // the earlier statements is up to the code under test.
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER QX_PLANTED BEFORE DELETE ON QX_ARCHIVE_LEND_TABLE WHEN "
                                       "OLD.LEND_ID = '%1' BEGIN SELECT RAISE(ABORT, 'planted failure'); END")
                            .arg(loanId)),
                 qPrintable(q.lastError().text()));
    }
}

} // namespace

class TestDeleteData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, so reader connections kept for this database name do
    // not carry over into the next row.
    void cleanup() { TQXQuery::ReleaseReaderConnections(QXDatabaseName); }

    // Option 0: the returned loans lent in the year go; loans still out and other years stay.
    void returnedLoansOfAYear_data() { AddBackendRows(); }
    void returnedLoansOfAYear()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(CreateArchiveTypeTables());
        QVERIFY(AddVolume("V1", "001", "A1", "x"));
        QVERIFY(addLoan("first-day", "V1", QDate(2020, 1, 1), QDate(2020, 2, 1)));
        // Both ends of the year are included. This loan came back in 2021 and still goes, because
        // the lending date decides the year.
        QVERIFY(addLoan("last-day", "V1", QDate(2020, 12, 31), QDate(2021, 1, 5)));
        QVERIFY(addLoan("still-out", "V1", QDate(2020, 7, 1), QVariant()));
        // The opposite case: returned in 2020 but lent the day before the year begins, so it
        // stays.
        QVERIFY(addLoan("year-before", "V1", QDate(2019, 12, 31), QDate(2020, 1, 2)));
        QVERIFY(addLoan("year-after", "V1", QDate(2021, 1, 1), QDate(2021, 1, 2)));
        QVERIFY(grantDeletion("U1", true, "1000000"));
        LogOn("U1", true);
        TMessageRecorder rec;
        TDeleteDataForm form;
        form.show();
        form.SetItemIndex(0);
        {
            TModalScript script;
            // The step must be in the script before the click. The year dialog is modal, so
            // Button_okClick does not return until something has answered it.
            script.Then(TypeYear("2020"));
            form.Button_okClick();
            QCOMPARE(script.Unexpected, 0);
        }
        // The warning about loans that are still out appears although the deletion goes ahead, and
        // it comes before the success message.
        QCOMPARE(rec.Texts(), QStringList({"如果借出的档案未归还，该档案借阅纪录就不能删除", "数据成功删除"}));
        QStringList left;
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, "SELECT LEND_ID FROM QX_ARCHIVE_LEND_TABLE ORDER BY LEND_ID");
        while (q.next())
            left << q.value(0).toString();
        QCOMPARE(left, QStringList({"still-out", "year-after", "year-before"}));
        // The dialog keeps the year while the window lives; a cancel runs nothing.
        rec.Clear();
        {
            TModalScript script;
            script.Then([](QWidget* w) {
                auto* dialog = qobject_cast<TYearForm*>(w);
                QVERIFY(dialog);
                QCOMPARE(dialog->YearEdit->text(), QString("2020"));
                dialog->Button_Close->click();
            });
            form.Button_okClick();
            // Shows that the dialog really opened. Without this, the empty message list below
            // could also mean that the click did nothing.
            QCOMPARE(script.Done, 1);
        }
        QVERIFY(rec.IsEmpty());
    }

    // Option 1: exactly the listed volumes go, with all they hold; other types and
    // a volume added by another workstation after the preview stay.
    void listedVolumesGo_data()
    {
        AddBackendColumn();
        QTest::addColumn<bool>("allData");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        const QString all = "是否要删除全部档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                            "在删除了不该删除的资料有用刚做的数据备份恢复)";
        const QString some = "是否要删除这些档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                             "在删除了不该删除的资料有用刚做的数据备份恢复)";
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // V1 and V2 go because type 001 includes its subtype. V4 is the late volume, filed
            // without dependants, hence the single letter.
            row("all data") << true << all
                                                       << QStringList{"V1:", "V2:", "V3:" + Whole, "V4:v"};
            // The condition on number A1 lists V1 alone. V4 has the same number and type and must
            // stay all the same, because it was not in the list.
            row("by condition") << false << some << QStringList{"V1:", "V2:" + Whole, "V3:" + Whole, "V4:v"};
        });
    }
    void listedVolumesGo()
    {
        QFETCH(bool, allData);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        QX_OPEN_TEST_DB(db);
        QVERIFY(fillArchive());
        QVERIFY(grantDeletion("U1", true, "1000000"));
        LogOn("U1", true);
        QVERIFY(db.OpenSecondConnection("other"));
        TMessageRecorder rec;
        rec.Answer(true);
        QWidget mainWindow;
        // Centres the main window near (539, 379), so a preview opened at the corner of the screen
        // misses it by far more than the two pixels allowed below.
        mainWindow.setGeometry(40, 30, 1000, 700);
        TQXMain windowManager(&mainWindow);
        TDeleteDataForm form;
        form.show();
        form.SetItemIndex(1);
        // Starts at a value no record count can have, so a preview that never opens fails the
        // later comparison.
        int listed = -1;
        QPoint offCentre;
        {
            TModalScript script;
            // The steps answer the dialogs in the order they open: type, condition, sorting, then
            // the preview.
            script.Then(PickType("001"));
            if (allData)
                script.Then(FindAllData());
            else
                script.Then(FindWhere("档案编号", "等于", "A1"));
            script.Then(ChooseSort(0)).Then(InPreview([&](TDeleteArchivesForm* preview) {
                // The count and the position are taken inside the step, while the preview is open,
                // and checked after the click has returned.
                listed = preview->Query->RecordCount();
                offCentre = preview->frameGeometry().center() - mainWindow.frameGeometry().center();
                QCOMPARE(preview->windowTitle(), QString("文书档案档案删除窗口"));
                // Another workstation files a matching volume meanwhile.
                QVERIFY(ExecSqlOnDatabase("other",
                                          "INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                          "ARCHIVE_ID, ARCHIVE_NAME) VALUES ('V4', '001', 'A1', 'late')"));
                // Confirms after V4 has been added. Running the search again at this moment would
                // find V4 too, so the deletion has to keep to the volumes listed earlier.
                preview->button_Ok->trigger();
            }));
            form.Button_okClick();
            QCOMPARE(script.Unexpected, 0);
            // Unexpected covers windows the script had no step for; Finished covers steps that no
            // window came for.
            QVERIFY(script.Finished());
        }
        // Type 001 with its subtype lists V1 and V2; the condition A1 leaves V1.
        QCOMPARE(listed, allData ? 2 : 1);
        // Over the middle of the main window, not at the corner of the screen.
        QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(rec.Texts(), QStringList({question + " ?", "数据成功删除"}));
        QStringList actual;
        for (const char* k : {"V1", "V2", "V3", "V4"})
            actual << leftOf(k);
        QCOMPARE(actual, left);
        // The connection is closed and no handle to it is kept, because Qt warns when a connection
        // is removed while a QSqlDatabase object still refers to it.
        QSqlDatabase::database("other").close();
        QSqlDatabase::removeDatabase("other");
    }

    // A failure part way deletes nothing; an empty preview cannot confirm; a
    // cancelled preview runs nothing.
    void failureAndRefusals_data() { AddBackendRows(); }
    void failureAndRefusals()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(fillArchive());
        QVERIFY(grantDeletion("U1", true, "1000000"));
        LogOn("U1", true);
        // Both V1 and V2 are listed, but only the loan of V2 raises the error. Whatever was
        // deleted before that point has to come back, the rows of V1 included.
        plantFailureOnLoanDelete(db.IsPostgres(), "V2-L");
        TMessageRecorder rec;
        rec.Answer(true);
        TDeleteDataForm form;
        form.show();
        form.SetItemIndex(1);
        {
            TModalScript script;
            script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0)).Then(InPreview(
                [](TDeleteArchivesForm* preview) { preview->button_Ok->trigger(); }));
            form.Button_okClick();
            QCOMPARE(script.Unexpected, 0);
        }
        // The last text is checked because the question the recorder answers with yes comes before
        // it.
        QCOMPARE(rec.LastText(), QString("数据删除过程发生错误"));
        QCOMPARE(leftOf("V1"), "V1:" + Whole);
        QCOMPARE(leftOf("V2"), "V2:" + Whole);

        // Nothing listed: the confirm refuses and the preview stays open.
        rec.Clear();
        {
            TModalScript script;
            // No volume has the number "none", so the preview opens with an empty list.
            script.Then(PickType("001")).Then(FindWhere("档案编号", "等于", "none")).Then(ChooseSort(0))
                .Then(InPreview([](TDeleteArchivesForm* preview) {
                    preview->button_Ok->trigger();
                    QVERIFY(preview->isVisible());
                    // The refused confirm leaves the modal preview open, so the step has to close
                    // it; otherwise Button_okClick would not return.
                    preview->close();
                }));
            form.Button_okClick();
            QCOMPARE(script.Unexpected, 0);
        }
        // One message and no question: an empty list is refused before anyone is asked to confirm.
        QCOMPARE(rec.Texts(), QStringList({"没有要被删除的档案记录"}));

        // No type chosen: the preview lists nothing.
        rec.Clear();
        {
            TModalScript script;
            // After a cancelled type choice the preview follows directly. A condition or sorting
            // dialog in between would reach the preview step and fail it.
            script.Then(CancelPicker()).Then(InPreview([](TDeleteArchivesForm* preview) {
                QVERIFY(preview->Query->IsEmpty());
                preview->close();
            }));
            form.Button_okClick();
            QCOMPARE(script.Unexpected, 0);
        }
        QCOMPARE(rec.Texts(), QStringList({"必须选择一个档案类别"}));
        QCOMPARE(leftOf("V1"), "V1:" + Whole);
    }

    // Option 2: the archive, attachment and lending tables are emptied; types,
    // field rows, templates and users stay. No option, or no right: a warning only.
    void everythingAndNoOption_data() { AddBackendRows(); }
    void everythingAndNoOption()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(fillArchive());
        // The one field row that must still be there when the archive tables are empty.
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "档号"}));
        QVERIFY(grantDeletion("U1", true, "1000000"));
        // U2 is no administrator and has the fourth flag alone, BROWSE_RIGHT, which is not enough
        // to enable the options.
        QVERIFY(grantDeletion("U2", false, "0001000"));
        // Counted after both users were added, so these numbers are what the deletion must leave.
        const int users = Count("SELECT COUNT(*) FROM SYS_USER_TABLE");
        const int templates = Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE");
        LogOn("U2", false);
        TMessageRecorder rec;
        {
            TDeleteDataForm form;
            form.show();
            QVERIFY(!form.RadioGroup1->isEnabled());
            // With the options disabled for U2, setting the index leads nowhere: the click below
            // still reports that no option was chosen.
            form.SetItemIndex(2);
            form.Button_okClick();
        }
        QCOMPARE(rec.Texts(), QStringList({"必须选择删除选项"}));
        LogOn("U1", true);
        rec.Clear();
        // The answers are used up in order by the questions. The first click has no option chosen
        // and gives a warning, which takes no answer, so the No goes to the second click and the
        // Yes to the third.
        rec.Answers({false, true});
        TDeleteDataForm form;
        form.show();
        form.Button_okClick();
        form.SetItemIndex(2);
        form.Button_okClick(); // answered No: nothing happens
        QCOMPARE(leftOf("V1"), "V1:" + Whole);
        form.Button_okClick();
        const QString question = "删除全部档案资料(包括档案电子文档资料、档案借阅资料) ?";
        QCOMPARE(rec.Texts(), QStringList({"必须选择删除选项", question, question, "数据成功删除"}));
        for (const char* table :
             {"QX_ARCHIVE_MASTER_TABLE", "QX_ARCHIVE_DETAIL_TABLE", "QX_MARCHIVE_MASTER_FILE_TABLE",
              "QX_MARCHIVE_DETAIL_FILE_TABLE", "QX_MARCHIVE_MASTER_PICTURE_TABLE", "QX_MARCHIVE_DETAIL_PICTURE_TABLE",
              "QX_DARCHIVE_MASTER_FILE_TABLE", "QX_DARCHIVE_DETAIL_FILE_TABLE", "QX_DARCHIVE_MASTER_PICTURE_TABLE",
              "QX_DARCHIVE_DETAIL_PICTURE_TABLE", "QX_ARCHIVE_LEND_TABLE"})
            QVERIFY2(Count(QStringLiteral("SELECT COUNT(*) FROM ") + table) == 0, table);
        // The three types from fillArchive remain, although no volume of any type is left.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE"), 3);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), users);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), templates);
    }
};

QTEST_MAIN(TestDeleteData)
#include "test_deletedata.moc"
