// The value list editors over the choice-list tables: adding, renaming and
// deleting values (quotes and Chinese text included), the duplicate check,
// the search line, and the dialog's refusals, on every back end.
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "SelectEditFormUnit.h"
#include "SelectNewEditFormUnit.h"
#include "TestDatabase.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// The values of a key in QX_TEXT_FIELD1_TABLE, in order.
QStringList storedValues(const QString& key)
{
    QStringList out;
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT TEXT_FIELD1 FROM QX_TEXT_FIELD1_TABLE WHERE ARCHIVE_TYPE_ID = ? "
                                    "ORDER BY TEXT_FIELD1",
                                    {key});
    while (q.next())
        out << q.value(0).toString();
    // The back ends' collations differ; the tests compare sets.
    out.sort();
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList listed(TValueListEditForm& form)
{
    QStringList out;
    form.Query->FetchAll();
    const int field = form.Query->FieldIndex(form.ValueColumn());
    for (int r = 0; r < form.Query->RecordCount(); ++r)
        out << form.Query->RowValue(r, field).toString();
    return out;
}

bool moveTo(TValueListEditForm& form, const QString& value)
{
    return form.Query->Locate(form.ValueColumn(), {value});
}

void typeValue(TValueListEditForm& form, const QString& text)
{
    // What the user typed into the input line; the save takes the line's text.
    form.QXDBEdit1->setText(text);
}

void seedTextField1()
{
    for (const auto& [key, value] : QList<QPair<QString, QString>>{
             {"G001", "甲"}, {"G001", "O'Brien"}, {"G002", "O'Brien"}, {"G002", "乙"}})
        exec("INSERT INTO QX_TEXT_FIELD1_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD1, CREATE_NAME) VALUES (?, ?, '初始')",
             {key, value});
}

} // namespace

class TestValueListEditors : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        CurrentUserName = "测试员";
        ServerDateText = "2024-05-06";
        SessionImeName = "拼音";
    }
    void cleanup() { TQXQuery::ReleaseReaderConnections(QXDatabaseName); }

    // The keyed list shows, stores, renames and deletes only the values of its
    // key, quotes and all; a repeat within the key is refused.
    void keyedList_keepsItsValues_data() { QxTest::AddBackendRows(); }
    void keyedList_keepsItsValues()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        seedTextField1();
        TMessageRecorder rec;
        TSelectNewEditForm form;
        // The callers pass the table name with a blank after it.
        form.SetTable("TEXT_FIELD1", "保管期限", "QX_TEXT_FIELD1_TABLE ", "ARCHIVE_TYPE_ID", "G001");
        QCOMPARE(form.windowTitle(), QString("保管期限数据选择编辑窗口"));
        QCOMPARE(form.Label1->text(), QString("保管期限"));
        form.Query->OpenQuery();
        form.FormShow();
        QCOMPARE(sorted(listed(form)), sorted({"O'Brien", "甲"}));

        // Add: the key comes from the list, the audit values from the session.
        const QString quoted = "它's \"引号\"";
        form.button_addClick();
        QVERIFY(form.Query->Inserting());
        QCOMPARE(form.Query->Text("ARCHIVE_TYPE_ID"), QString("G001"));
        typeValue(form, quoted);
        form.button_saveClick();
        QVERIFY(!form.Query->InEditOrInsert());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(storedValues("G001"), sorted({"O'Brien", quoted, "甲"}));
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT CREATE_NAME FROM QX_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = ?", {quoted}),
                 QString("测试员"));
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT CREATE_DATE FROM QX_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = ?", {quoted}),
                 QString("2024-05-06"));

        // A repeat within the key: refused, nothing stored, still adding.
        form.button_addClick();
        typeValue(form, "O'Brien");
        QVERIFY_THROWS_EXCEPTION(EAbort, form.button_saveClick());
        QCOMPARE(rec.Texts(), QStringList{"保管期限重复"});
        QVERIFY(form.Query->Inserting());
        form.button_cancelClick();
        QCOMPARE(storedValues("G001").size(), 3);

        // Rename: only this key's row changes.
        rec.Clear();
        QVERIFY(moveTo(form, "O'Brien"));
        form.button_editClick();
        QVERIFY(form.Query->Editing());
        typeValue(form, "O'Brien's 档案");
        form.button_saveClick();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QVERIFY(storedValues("G001").contains("O'Brien's 档案"));
        QVERIFY(!storedValues("G001").contains("O'Brien"));
        QCOMPARE(storedValues("G002"), sorted({"O'Brien", "乙"}));
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT EDIT_NAME FROM QX_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = ?",
                                {"O'Brien's 档案"}),
                 QString("测试员"));

        // Saving a value unchanged is no repeat.
        QVERIFY(moveTo(form, "甲"));
        form.button_editClick();
        form.button_saveClick();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));

        // Renaming into a value the other key holds is allowed.
        QVERIFY(moveTo(form, "甲"));
        form.button_editClick();
        typeValue(form, "乙");
        form.button_saveClick();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));

        // Delete: asked, and only that value of that key goes.
        QVERIFY(moveTo(form, quoted));
        rec.Answer(true);
        form.button_deleteClick();
        QCOMPARE(rec.Texts(), QStringList{"请确认是否删除 ?"});
        QCOMPARE(storedValues("G001"), sorted({"O'Brien's 档案", "乙"}));
        QCOMPARE(storedValues("G002"), sorted({"O'Brien", "乙"}));
        QCOMPARE(sorted(listed(form)), sorted({"O'Brien's 档案", "乙"}));
    }

    void emptyValueIsRefused_data() { QxTest::AddBackendRows(); }
    void emptyValueIsRefused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder rec;
        TSelectNewEditForm form;
        form.SetTable("TEXT_FIELD1", "保管期限", "QX_TEXT_FIELD1_TABLE ", "ARCHIVE_TYPE_ID", "G001");
        form.FormShow();
        form.button_addClick();
        typeValue(form, "");
        QVERIFY_THROWS_EXCEPTION(EAbort, form.button_saveClick());
        QCOMPARE(rec.Messages.size(), 1);
        QVERIFY(form.Query->Inserting());
        QVERIFY(storedValues("G001").isEmpty());
    }

    // The plain list: the search line finds values holding a quote, an empty
    // line lists all, "全部数据" returns to the whole table in order.
    void plainList_searchAndRepeat_data() { QxTest::AddBackendRows(); }
    void plainList_searchAndRepeat()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        for (QString name : {"张三", "李'四", "王五"})
            exec("INSERT INTO QX_LEND_NAME_TABLE (LEND_NAME) VALUES (?)", {name});
        TMessageRecorder rec;
        TSelectEditForm form;
        form.SetTable("LEND_NAME", "借阅人员", " QX_LEND_NAME_TABLE ");
        form.Query->OpenQuery();
        form.FormShow();
        const QStringList all = listed(form);
        QCOMPARE(all.size(), 3);
        QCOMPARE(form.Label1->text(), QString("按回车键进行查找"));
        QVERIFY(!form.QXEdit1->isHidden());
        QVERIFY(form.QXDBEdit1->isHidden());
        QVERIFY(!form.QXEdit1->ReadOnly());
        QCOMPARE(form.QXEdit1->ImeName(), QString("拼音"));
        QCOMPARE(form.QXDBEdit1->ImeName(), QString("拼音"));
        QVERIFY(form.DBGrid->ImeName.isEmpty());

        form.QXEdit1->setText("'");
        form.Search();
        QCOMPARE(listed(form), QStringList{"李'四"});
        // The search line shows the current value after the search.
        QCOMPARE(form.QXEdit1->text(), QString("李'四"));
        form.QXEdit1->setText("  ");
        form.Search();
        QCOMPARE(listed(form).size(), 3);
        form.QXEdit1->setText("张");
        form.Search();
        QCOMPARE(listed(form), QStringList{"张三"});
        form.button_AllClick();
        QCOMPARE(listed(form), all);

        // While adding, the input line is in front and OK is off.
        form.button_addClick();
        QCOMPARE(form.Label1->text(), QString("借阅人员"));
        QVERIFY(form.QXEdit1->isHidden());
        QVERIFY(!form.QXDBEdit1->isHidden());
        QVERIFY(!form.button_Ok->isEnabled());
        QVERIFY(form.button_save->isEnabled());
        typeValue(form, "李'四");
        QVERIFY_THROWS_EXCEPTION(EAbort, form.button_saveClick());
        QCOMPARE(rec.Texts(), QStringList{"借阅人员重复"});
        typeValue(form, "赵'六");
        form.button_saveClick();
        QVERIFY(form.button_Ok->isEnabled());
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM QX_LEND_NAME_TABLE"), QString("4"));
        QCOMPARE(form.QXEdit1->text(), QString("赵'六"));

        // Rename, then delete only the renamed one.
        form.button_editClick();
        typeValue(form, "赵'七");
        form.button_saveClick();
        rec.Clear();
        rec.Answer(true);
        form.button_deleteClick();
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM QX_LEND_NAME_TABLE WHERE LEND_NAME LIKE ?",
                                {"赵%"}),
                 QString("0"));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM QX_LEND_NAME_TABLE"), QString("3"));
    }

    // OK on an empty list warns and gives no result; closing while adding is refused.
    void refusals_data() { QxTest::AddBackendRows(); }
    void refusals()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder rec;
        TSelectNewEditForm form;
        form.SetTable("TEXT_FIELD2", "密级", "QX_TEXT_FIELD2_TABLE ", "ARCHIVE_TYPE_ID", "G001");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.button_Ok->click();
        QCOMPARE(rec.Texts(), QStringList{"必须选择一个记录"});
        QVERIFY(form.isVisible());
        rec.Clear();
        emit form.DBGrid->doubleClicked(form.Query->index(0, 0));
        QVERIFY(rec.IsEmpty()); // nothing to double-click on

        form.button_add->click();
        QVERIFY(form.Query->Inserting());
        form.button_close->click();
        QCOMPARE(rec.Texts(), QStringList{"必须保存或取消新增、修改的数据"});
        QVERIFY(form.isVisible());
        rec.Clear();
        form.reject();
        QCOMPARE(rec.Texts(), QStringList{"必须保存或取消新增、修改的数据"});
        QVERIFY(form.isVisible());
        form.button_cancel->click();
        form.button_close->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(TPickDialog::mrCancel));
    }

    // The caller's sequence: SetTable, open, ShowModal; keys drive the dialog.
    void callerPicksWithKeys_data() { QxTest::AddBackendRows(); }
    void callerPicksWithKeys()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        seedTextField1();
        TMessageRecorder rec;
        TSelectNewEditForm form;
        form.SetTable("TEXT_FIELD1", "保管期限", "QX_TEXT_FIELD1_TABLE ", "ARCHIVE_TYPE_ID", "G002");
        form.Query->OpenQuery();
        QString seen;
        WhenModal<TSelectNewEditForm>([&](TSelectNewEditForm* dialog) {
            QVERIFY(dialog->Query->Locate("TEXT_FIELD1", {"乙"}));
            // F5 adds; F3 does nothing while adding; F9 cancels.
            QTest::keyClick(dialog->DBGrid, Qt::Key_F5);
            seen += dialog->Query->Inserting() ? "insert " : "no-insert ";
            QTest::keyClick(dialog->QXDBEdit1, Qt::Key_F3);
            seen += dialog->isVisible() ? "open " : "closed ";
            QTest::keyClick(dialog->QXDBEdit1, Qt::Key_F9);
            seen += dialog->Query->Inserting() ? "insert" : "browse";
            QVERIFY(dialog->Query->Locate("TEXT_FIELD1", {"乙"}));
            QTest::keyClick(dialog->DBGrid, Qt::Key_Return);
        });
        QCOMPARE(form.exec(), int(TPickDialog::mrOk));
        QCOMPARE(seen, QString("insert open browse"));
        QCOMPARE(form.SelectedValue(), QString("乙"));
        QVERIFY(rec.IsEmpty());
    }

    // The plain list by keys: Enter in the search line searches, F3 confirms
    // only while browsing, a double click confirms the row under it.
    void plainListByKeys_data() { QxTest::AddBackendRows(); }
    void plainListByKeys()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        for (QString name : {"张三", "李'四", "王五"})
            exec("INSERT INTO QX_LEND_NAME_TABLE (LEND_NAME) VALUES (?)", {name});
        TMessageRecorder rec;
        TSelectEditForm form;
        form.SetTable("LEND_NAME", "借阅人员", " QX_LEND_NAME_TABLE ");
        form.Query->OpenQuery();
        QStringList seen;
        WhenModal<TSelectEditForm>([&](TSelectEditForm* dialog) {
            dialog->QXEdit1->setFocus();
            dialog->QXEdit1->setText("'");
            QTest::keyClick(dialog->QXEdit1, Qt::Key_Return);
            seen << listed(*dialog).join(",");
            seen << (dialog->focusWidget() == dialog->QXEdit1 ? "search line" : "elsewhere");
            QTest::keyClick(dialog->DBGrid, Qt::Key_F6);
            QTest::keyClick(dialog->QXDBEdit1, Qt::Key_F3);
            seen << (dialog->isVisible() ? "open" : "closed");
            QTest::keyClick(dialog->QXDBEdit1, Qt::Key_F9);
            QTest::keyClick(dialog->DBGrid, Qt::Key_F3);
        });
        QCOMPARE(form.exec(), int(TPickDialog::mrOk));
        QCOMPARE(seen, (QStringList{"李'四", "search line", "open"}));
        QCOMPARE(form.SelectedValue(), QString("李'四"));

        // A second showing: a double click on a row confirms it.
        form.button_AllClick();
        QVERIFY(form.Query->Locate("LEND_NAME", {"王五"}));
        WhenModal<TSelectEditForm>([](TSelectEditForm* dialog) {
            const QModelIndex cell = dialog->Query->index(dialog->Query->RecNo() - 1, 0);
            emit dialog->DBGrid->doubleClicked(cell);
        });
        QCOMPARE(form.exec(), int(TPickDialog::mrOk));
        QCOMPARE(form.SelectedValue(), QString("王五"));
        QVERIFY(rec.IsEmpty());
    }

    void unknownNamesAreRefused()
    {
        TSelectEditForm plain;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.SetTable("LEND_NAME", "借阅人员", "QX_LEND_NAME_TABLE; DROP"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.SetTable("NO_COLUMN", "借阅人员", "QX_LEND_NAME_TABLE"));
        TSelectNewEditForm keyed;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 keyed.SetTable("TEXT_FIELD1", "保管期限", "QX_TEXT_FIELD1_TABLE", "NO_KEY", "G001"));
    }
};

QTEST_MAIN(TestValueListEditors)
#include "test_valuelisteditors.moc"
