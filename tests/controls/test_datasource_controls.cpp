// The data source on the control library's own controls: the properties it
// writes reach the controls' read-only state, colours and buttons.
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXLEditUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include <QTest>
#include "QXColorUnit.h"

// Runs a data source against real edit, combo, light combo and list controls on one form and
// checks what a change of the query's state does to them. The query is opened and attached first,
// then ActiveColor is set and HookStateChange called; from there the test moves from browse to
// edit with Edit and back with Cancel. A control's Tag selects an exception to the common
// behaviour.
class TestDataSourceControls : public QObject {
    Q_OBJECT

private slots:
    void statesOnRealControls_data() { QxTest::AddBackendRows(); }
    void statesOnRealControls()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE VOL (ID VARCHAR(10) NOT NULL PRIMARY KEY)"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO VOL VALUES ('1')"));

        QWidget form;
        auto* edit = new TQXEdit(&form);
        auto* combo = new TQXComboEdit(&form);
        auto* browseButton = new TQXComboEdit(&form);
        // Tag 6 turns the button rule round: this button is enabled while browsing and disabled
        // while editing, the opposite of the untagged combo.
        browseButton->SetTag(6);
        auto* light = new TQXLComboEdit(&form);
        light->SetTag(7);
        auto* list = new TQXListBox(&form);
        auto* fixed = new TQXEdit(&form);
        fixed->SetTag(100);
        // Read before the data source exists, so the comparison after Edit shows that tag 100 kept
        // its own colour.
        const QColor untouched = fixed->Color();

        TQXQuery query;
        query.SetTableName("VOL");
        query.OpenQuery();
        TQXDataSource ds(&form);
        ds.SetDataSet(&query);
        ds.ActiveColor = true;
        ds.HookStateChange();

        const QColor browse = BgrColor(0xE2FCF8);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->Color(), browse);
        QCOMPARE(edit->ColorOnFocus(), browse);
        QVERIFY(combo->ReadOnly());
        QVERIFY(!combo->ButtonEnabled());
        QVERIFY(browseButton->ButtonEnabled());
        QVERIFY(light->ReadOnly());
        QVERIFY(list->isEnabled());
        QCOMPARE(list->Color(), browse);

        query.Edit();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->Color(), QColor(Qt::white));
        QCOMPARE(edit->FocusSavedColor(), QColor(Qt::white));
        QCOMPARE(edit->ColorOnFocus(), QColor(Qt::black));
        QVERIFY(!combo->ReadOnly());
        QVERIFY(combo->ButtonEnabled());
        QVERIFY(!browseButton->ButtonEnabled());
        QVERIFY(light->ReadOnly()); // tag 7 stays read-only
        // The list is locked during editing, and Cancel has to enable it again.
        QVERIFY(!list->isEnabled());
        QCOMPARE(fixed->Color(), untouched);

        query.Cancel();
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->Color(), browse);
        QVERIFY(list->isEnabled());
    }
};

QTEST_MAIN(TestDataSourceControls)
#include "test_datasource_controls.moc"
