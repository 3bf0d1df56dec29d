// The document editor over a real database, on the document list's own query:
// the slot layout with its hidden slots, adding into the volume the list shows,
// the required number, the copy with and without automatic numbering, the date
// and value-list pickers, the master's lock, and the number check's focus
// control once the editor is gone.
#include "DMUnit.h"
#include "DateFormUnit.h"
#include "EditArchivesDetailFormUnit.h"
#include "ModalDriver.h"
#include "QXEditUnit.h"
#include "QXQueryUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SlotLayoutUnit.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "TextInput.h"
#include "WorkspaceFixture.h"
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace QxTest;

namespace {

// Writes straight to the table, so neither the list query's numbering nor its duplicate check sees
// the row. The tests call it before the list fixture opens, so the list reads the row on its first
// load.
bool addDocument(const QString& volume, const QString& key, const QString& number, const QString& title = {})
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                               "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (?, ?, ?, ?)"),
                {volume, key, number, title});
}

// Defines one document field for type 001, the same top type the list fixture is set up with.
// Width 30 and display width 15 are fixed; the tests vary the order and the find type: "T" for
// plain text, "D" for a date, "DT" for a text field with a value list.
bool addDetailRow(const QString& field, const QString& caption, int order, const QString& type = "String",
                  const QString& find = "T")
{
    return Exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, "
                               "FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
                               "FIELD_ORDER_TYPE, FIELD_ORDER) VALUES ('001', ?, ?, ?, 30, 15, ?, '否', ?)"),
                {field, caption, type, find, order});
}

// Needs the test database open, because it fills the type tree and adds two volumes. It also sets
// process-wide values that later assertions rely on: the record word returns in the window title
// and the copy button's text, and the logged-on user in CREATE_NAME. Call it before building the
// list fixture.
bool prepare(bool autoNumbering)
{
    DetailRecordWord = QStringLiteral("档案明细记录");
    WorkstationNumber = QStringLiteral("7");
    // The fixed clock has to be in place before the date is loaded. It makes dates and keys
    // predictable: a new document gets CREATE_DATE 2024-03-05 and a key starting with 7240305, the
    // workstation number 7 followed by 240305.
    SetServerClock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 30)); });
    LoadServerDate();
    LogOn(QStringLiteral("U01"), false);
    // The calls short-circuit, so the first failure ends the preparation and the caller's QVERIFY
    // reports it. Both volumes have type 001001, beneath the top type 001, and WS-1 sorts before
    // WS-2, which makes V1 the volume the list starts on.
    if (!FillArchiveTypeTree() || !AddVolume("V1", "001001", "WS-1", "第一卷") || !AddVolume("V2", "001001", "WS-2", "第二卷"))
        return false;
    SetAutoNumberSwitch(SwitchDetailNumber, autoNumbering ? QStringLiteral("是") : QStringLiteral("否"));
    return true;
}

// The workspace's volumes with its status lock, and the document list over them.
struct TListFixture {
    // Declared before the list on purpose: members are destroyed in reverse order, so the list,
    // whose setup holds pointers to this query, goes first.
    TQXQuery volumes;
    std::unique_ptr<TSelectArchivesDetailForm> list;

    TListFixture()
    {
        volumes.SetDatabaseName(QXDatabaseName);
        volumes.SetTableName(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        volumes.SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        volumes.ActiveStatus = true;
        // Names the status in which a volume may still be changed. Volumes whose STATUS is 已审核
        // instead make the query refuse adding and editing below them, which openingModes checks.
        volumes.SetStatusEditValue(QStringLiteral("未审核"));
        volumes.Open();
        TDocumentListSetup s;
        // One query plays both parts: the volumes the list steps through and the master whose
        // status locks the documents.
        s.VolumeDataSet = &volumes;
        s.Master = &volumes;
        s.TopTypeId = QStringLiteral("001");
        // Only these four rights are switched on here; the others keep the defaults of the setup
        // structure.
        s.Rights.Add = s.Rights.Browse = s.Rights.Print = s.Rights.Currency = true;
        s.VolumeIdCaption = QStringLiteral("档案编号");
        s.VolumeTitleCaption = QStringLiteral("档案名称");
        list = std::make_unique<TSelectArchivesDetailForm>(s);
        list->show();
    }
    // The tests poll this with QTRY_VERIFY instead of checking it once, so the list's query need
    // not be open yet when the constructor returns.
    bool ready() const { return list->Query->Active(); }
    TQXQuery* query() const { return list->Query; }
    // An editor as the list opens it, shown without waiting.
    std::unique_ptr<TEditArchivesDetailForm> editor(TDocumentEditorOpenMode mode) const
    {
        // The caller owns the editor, but it works on the list's query. Keep the returned pointer
        // in a variable declared after the fixture, so that the editor is destroyed before the
        // list.
        auto e = std::make_unique<TEditArchivesDetailForm>(list->EditorSetup(mode), list.get());
        e->show();
        return e;
    }
};

// Returns null when the named control is not a QLineEdit, so a wrong name shows up as a null
// pointer rather than as a wrong widget.
QLineEdit* edit(TEditArchivesDetailForm* e, const QString& name)
{
    return qobject_cast<QLineEdit*>(e->Slots->Control(name));
}

} // namespace

// The tests share one order: open the database, prepare, insert rows, start the message recorder,
// build the list and wait for it, then open an editor. The recorder starts before the list so that
// messages raised while opening are caught too. The _data functions repeat their cases for each
// database backend.
class TestDocumentEditor : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init and cleanup around every data row, not just around each test function, so the
    // global settings made by prepare in one row do not reach the next.
    void init() { ResetRuntimeDefaults(); }
    // An empty function takes the fixed clock away again.
    void cleanup() { SetServerClock({}); }

    // Undefined slots are hidden and the note row moves up under the last used row.
    void layoutHidesUndefinedSlots_data()
    {
        AddBackendColumn();
        QTest::addColumn<QStringList>("rows"); // "FIELD:order"
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("noteLabelTop");
        QTest::addColumn<int>("keyWidth");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Without any field definitions the number, the name and the note are still shown, in
            // slots 1, 2 and 21.
            row("default rows") << QStringList() << QList<int>{1, 2, 21} << 34 << 135;
            // The expected tops follow the last used row in steps of 20: 34 when only row one is
            // used, 54 when slot 5 puts something in row two, 74 when slot 9 reaches row three.
            row("row one and the note")
                << QStringList{"DETAIL_ARCHIVE_ID:1", "DETAIL_ARCHIVE_NAME:2", "DETAIL_TEXT_FIELD1:3", "DETAIL_DATE_FIELD1:4",
                               "DETAIL_TEXT_NOTE:21"}
                << QList<int>{1, 2, 3, 4, 21} << 34 << 135;
            row("two rows")
                << QStringList{"DETAIL_ARCHIVE_ID:1", "DETAIL_ARCHIVE_NAME:2", "DETAIL_TEXT_FIELD2:5", "DETAIL_TEXT_NOTE:21"}
                << QList<int>{1, 2, 5, 21} << 54 << 135;
            // Row two is empty here, yet the note label stays at 74: only the space below the last
            // used row is closed up, not gaps between rows. With nothing beside it in row one, the
            // number edit widens from 135 to 336.
            row("number alone in row one")
                << QStringList{"DETAIL_ARCHIVE_ID:1", "DETAIL_TEXT_FIELD3:9", "DETAIL_TEXT_NOTE:21"}
                << QList<int>{1, 9, 21} << 74 << 336;
        });
    }
    void layoutHidesUndefinedSlots()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, shown);
        QFETCH(int, noteLabelTop);
        QFETCH(int, keyWidth);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false));
        // Each entry splits into field name and order, so "DETAIL_DATE_FIELD1:4" becomes a Date
        // field with find type "D" and order 4. The caption is only filler: mid(7, 6) skips
        // "DETAIL_" and keeps six characters, here "DATE_F".
        for (const QString& r : rows) {
            const QStringList parts = r.split(':');
            const bool date = parts[0].contains("DATE");
            QVERIFY(addDetailRow(parts[0], parts[0].mid(7, 6), parts[1].toInt(), date ? "Date" : "String", date ? "D" : "T"));
        }
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Browse);
        QCOMPARE(e->windowTitle(), QStringLiteral("档案明细记录录入编辑窗口"));
        QCOMPARE(e->size(), QSize(807, 243));
        QCOMPARE(e->Button_Copy->text(), QStringLiteral("档案明细记录复制"));
        QVERIFY(!e->button_Ok->isVisible());
        QVERIFY(!e->Button_Print->isVisible());
        // The inequality holds when exactly one side is true, so a listed slot must be visible and
        // any other must be hidden. The slot number is the failure text because the loop would
        // otherwise not tell which one failed.
        for (int slot = 1; slot <= 21; ++slot)
            QVERIFY2(e->Slots->Label(slot)->isHidden() != shown.contains(slot), qPrintable(QString::number(slot)));
        // The built-in captions can be checked only without definitions; defined rows bring their
        // own.
        if (rows.isEmpty()) {
            QCOMPARE(e->Slots->Label(1)->Caption(), QStringLiteral("资料编号"));
            QCOMPARE(e->Slots->Label(2)->Caption(), QStringLiteral("资料名称"));
            QCOMPARE(e->Slots->Label(21)->Caption(), QStringLiteral("备注"));
        }
        QCOMPARE(e->Slots->Label(21)->y(), noteLabelTop);
        // The note's edit sits 4 pixels higher than its label, for example at 30 when the label is
        // at 34.
        QCOMPARE(e->Slots->NoteEdit()->y(), noteLabelTop - 4);
        QCOMPARE(e->Slots->KeyEdit()->width(), keyWidth);
        QVERIFY(rec.IsEmpty());
    }

    // Added through the list's button: the editor opens adding into the volume the list shows.
    void addIntoTheShownVolume_data() { AddBackendRows(); }
    void addIntoTheShownVolume()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(true));
        // The two volumes end on different numbers so that the result tells which one was used:
        // 0004 follows V2's 0003, whereas numbering by V1 would give 0013.
        QVERIFY(addDocument("V1", "A1", "0012"));
        QVERIFY(addDocument("V2", "B1", "0003"));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        f.list->button1_nextClick(nullptr);
        f.volumes.First(); // the caller's row moves; the list still shows the second volume
        bool shown = false;
        QString number, volume;
        // The handler has to be registered before button_addClick, which opens the editor modally.
        // A failing QVERIFY inside it leaves only the handler, so the flag and the captured values
        // are checked again after the click returns.
        WhenModal<TEditArchivesDetailForm>([&](TEditArchivesDetailForm* e) {
            QVERIFY(e);
            shown = true;
            number = f.query()->Text("DETAIL_ARCHIVE_ID");
            volume = f.query()->Text("ARCHIVE_RECORD_ID");
            QCOMPARE(edit(e, "QXDBEdit41")->text(), number);
            f.query()->SetText("DETAIL_ARCHIVE_NAME", QStringLiteral("新件"));
            PressButton(e->button_save, e);
            QVERIFY(!f.query()->InEditOrInsert());
            PressButton(e->button_close, e);
        });
        f.list->button_addClick(nullptr);
        QVERIFY(shown);
        QCOMPARE(number, QStringLiteral("0004"));
        QCOMPARE(volume, QStringLiteral("V2"));
        // Looks in the table itself, so the automatic number, the volume key, the typed name and
        // the creator must all have been stored together.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'V2' AND DETAIL_ARCHIVE_ID = '0004' "
                       "AND DETAIL_ARCHIVE_NAME = '新件' AND CREATE_NAME = '用户U01'"),
                 1);
        QCOMPARE(f.query()->RecordCount(), 2);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // Pasted and dropped text is cut at the column's width in GBK bytes and then saved.
    void overlongTextIsCut_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("how");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Both ways of entering text must give the same cut, so the expected value does not
            // depend on the row.
            for (const char* how : {"paste", "drop"})
                row(how) << QString(how);
        });
    }
    void overlongTextIsCut()
    {
        QFETCH(QString, how);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(true));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Add);
        QVERIFY(f.query()->Inserting());
        QLineEdit* title = edit(e.get(), "QXDBEdit_DETAIL_ARCHIVE_NAME");
        QVERIFY(title);
        // The text is 160 characters but 220 bytes in GBK: 100 for the letters and 2 for each of
        // the 60 Chinese characters. With room for 180 bytes, 40 Chinese characters remain after
        // the letters. A limit counted in characters would have let the whole text through.
        QxTest::PutInto(title, how, QString(100, QLatin1Char('x')) + QString(60, QChar(u'件')));
        const QString kept = QString(100, QLatin1Char('x')) + QString(40, QChar(u'件')); // 180 bytes
        QCOMPARE(title->text(), kept);
        // The query's field must hold the cut text as well as the edit, since the save takes its
        // values from the record.
        QCOMPARE(f.query()->Text("DETAIL_ARCHIVE_NAME"), kept);
        PressButton(e->button_save, e.get());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '" + kept + "'"), 1);
    }

    // Without a number the save is refused before any check runs.
    void numberIsRequired_data() { AddBackendRows(); }
    void numberIsRequired()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Add);
        QVERIFY(f.query()->Inserting());
        QCOMPARE(f.query()->Text("ARCHIVE_RECORD_ID"), QStringLiteral("V1"));
        // Blanks alone count as no number.
        f.query()->SetText("DETAIL_ARCHIVE_ID", QStringLiteral("   "));
        // A refused save breaks off the click, which Aborted reports. The record must stay in
        // insert state afterwards so that the user can correct it.
        QVERIFY(Aborted([&] { PressButton(e->button_save, e.get()); }));
        // Comparing the whole list of messages also shows that no second check spoke up after the
        // refusal.
        QCOMPARE(rec.Texts(), QStringList({"必须输入资料编号"}));
        QVERIFY(f.query()->Inserting());
        PressButton(e->button_cancel, e.get());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 0);
    }

    // The editor's delete takes the document's electronic documents and pictures with it,
    // and waits while a document is being added or edited: the typed values stay unsaved.
    void deleteDocument_data()
    {
        AddBackendColumn();
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("deleted");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("browsing") << int(TDocumentEditorOpenMode::Browse) << true;
            row("editing") << int(TDocumentEditorOpenMode::Edit) << false;
            row("adding") << int(TDocumentEditorOpenMode::Add) << false;
        });
    }
    void deleteDocument()
    {
        QFETCH(int, mode);
        QFETCH(bool, deleted);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false));
        QVERIFY(addDocument("V1", "D1", "0001", "原件"));
        // Builds two levels below the document for each kind: a master row tied to D1 and a
        // content row tied to that master row. QString::arg replaces every %1 in the statement, so
        // the kind ends up in the table name and the column names alike.
        for (const char* kind : {"FILE", "PICTURE"}) {
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_DARCHIVE_MASTER_%1_TABLE (DETAIL_RECORD_ID, %1_RECORD_ID, "
                                        "%1_TITLE_NAME, %1_ORDER) VALUES ('D1', ?, 'a', 1)")
                             .arg(kind),
                         {QStringLiteral("D1-") + kind}));
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_DARCHIVE_DETAIL_%1_TABLE (%1_RECORD_ID, %1_SAVE_NAME) VALUES (?, ?)")
                             .arg(kind),
                         {QStringLiteral("D1-") + kind, QByteArray("bytes")}));
        }
        // Adds up one document row, two file rows and two picture rows. The total is 5 before the
        // delete and must be 0 after it, so a leftover row at either level is noticed.
        auto rowsOfD1 = [] {
            return Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D1'")
                + Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_FILE_TABLE WHERE FILE_RECORD_ID = 'D1-FILE'")
                + Count("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_FILE_TABLE WHERE FILE_RECORD_ID = 'D1-FILE'")
                + Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_PICTURE_TABLE WHERE PICTURE_RECORD_ID = 'D1-PICTURE'")
                + Count("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE WHERE PICTURE_RECORD_ID = 'D1-PICTURE'");
        };
        QCOMPARE(rowsOfD1(), 5);
        TMessageRecorder rec;
        // With yes prepared, a document that survives while being edited or added was not kept by
        // a declined question; the empty message list below shows that no question was asked.
        rec.Answers({true, true}); // a question would be answered yes
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode(mode));
        const bool browsing = mode == int(TDocumentEditorOpenMode::Browse);
        if (!browsing) {
            QVERIFY(f.query()->InEditOrInsert());
            f.query()->SetText("DETAIL_ARCHIVE_NAME", QStringLiteral("半改"));
        }
        // Runs the click handler directly instead of pressing the button, and in all three modes
        // it must return without an abort.
        QVERIFY(!Aborted([&] { e->button_delete->OnClick(e->button_delete); }));
        QCOMPARE(rowsOfD1(), deleted ? 0 : 5);
        QCOMPARE(rec.Texts(), deleted ? QStringList{"请确认是否删除 ?"} : QStringList{});
        if (deleted)
            QCOMPARE(f.query()->RecordCount(), 0);
        if (!browsing) {
            QVERIFY(f.query()->InEditOrInsert());
            QCOMPARE(f.query()->Text("DETAIL_ARCHIVE_NAME"), QStringLiteral("半改"));
            PressButton(e->button_cancel, e.get());
        }
        // After the cancel the half-typed name must not be in the table, neither on D1 nor on a
        // new document.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '半改'"), 0);
    }

    // A copy carries the source's fields into a new document of the volume; key, number and
    // audit values come from the insert rules.
    void copy_data()
    {
        AddBackendColumn();
        QTest::addColumn<bool>("autoNumbering");
        QTest::addColumn<QString>("number");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // With automatic numbering the copy of 0007 gets 0008; without it the number stays
            // empty for the user to type.
            row("automatic numbering") << true << QString("0008");
            row("typed numbers") << false << QString();
        });
    }
    void copy()
    {
        QFETCH(bool, autoNumbering);
        QFETCH(QString, number);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(autoNumbering));
        QVERIFY(addDocument("V1", "D1", "0007", "原件"));
        // The source gets a creator, an editor and dates unlike those of this session, so audit
        // values carried over by the copy would stand out. There is no WHERE because D1 is the
        // only document.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_DETAIL_TABLE SET DETAIL_TEXT_FIELD1 = '甲', CREATE_NAME = '旧人', "
                     "CREATE_DATE = ?, EDIT_NAME = '旧改', EDIT_DATE = ?",
                     {QDate(2020, 1, 1), QDate(2021, 1, 1)}));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Browse);
        QVERIFY(!f.query()->InEditOrInsert());
        QVERIFY(e->Button_Copy->isEnabled());
        e->Button_CopyClick(nullptr);
        QVERIFY(f.query()->Inserting());
        QCOMPARE(f.query()->Text("DETAIL_ARCHIVE_ID"), number);
        QCOMPARE(f.query()->Text("DETAIL_ARCHIVE_NAME"), QStringLiteral("原件"));
        QCOMPARE(f.query()->Text("DETAIL_TEXT_FIELD1"), QStringLiteral("甲"));
        QCOMPARE(f.query()->Text("ARCHIVE_RECORD_ID"), QStringLiteral("V1"));
        QCOMPARE(f.query()->Text("CREATE_NAME"), QStringLiteral("用户U01"));
        QCOMPARE(f.query()->Text("CREATE_DATE"), QStringLiteral("2024-03-05"));
        QCOMPARE(f.query()->Text("EDIT_NAME"), QString());
        QVERIFY(f.query()->Text("DETAIL_RECORD_ID") != QStringLiteral("D1"));
        // The prefix is the workstation number 7 and the fixed date 240305, so the key was newly
        // made and not copied from D1.
        QVERIFY(f.query()->Text("DETAIL_RECORD_ID").startsWith(QStringLiteral("7240305")));
        // The same click has two outcomes: with 0008 filled in the copy is saved, with the empty
        // number it is refused and stays in insert state.
        const bool refused = Aborted([&] { PressButton(e->button_save, e.get()); });
        QCOMPARE(refused, !autoNumbering);
        if (autoNumbering) {
            QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
            QVERIFY(!f.query()->InEditOrInsert());
            QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '原件' AND "
                           "DETAIL_TEXT_FIELD1 = '甲'"),
                     2);
        } else {
            QCOMPARE(rec.Texts(), QStringList({"必须输入资料编号"}));
            QVERIFY(f.query()->Inserting());
            // 0007 is the source's own number in the same volume, so the required check now passes
            // and the duplicate check refuses. 0007a differs from it and is accepted, which also
            // shows that two refusals leave the copy fit to be saved.
            f.query()->SetText("DETAIL_ARCHIVE_ID", QStringLiteral("0007"));
            QVERIFY(Aborted([&] { PressButton(e->button_save, e.get()); }));
            QCOMPARE(rec.LastText(), QStringLiteral("资料编号重复"));
            f.query()->SetText("DETAIL_ARCHIVE_ID", QStringLiteral("0007a"));
            PressButton(e->button_save, e.get());
            QVERIFY(!f.query()->InEditOrInsert());
            QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 2);
        }
    }

    // Opened by a double click the editor browses the current document; in a verified volume
    // the add and edit it starts with are refused by the master's lock and it opens browsing.
    void openingModes_data()
    {
        AddBackendColumn();
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("browse") << int(TDocumentEditorOpenMode::Browse) << "未审核" << QString();
            row("add, verified") << int(TDocumentEditorOpenMode::Add) << "已审核"
                                                            << QString("主档纪录状态为： “ 已审核 ”的从档不能增加新记录");
            row("edit, verified") << int(TDocumentEditorOpenMode::Edit) << "已审核"
                                                             << QString("主档纪录状态为： “ 已审核 ”的记录不能编辑");
        });
    }
    void openingModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(true));
        // Sets both volumes, and does so before the fixture opens its query, so that the status is
        // already in the rows the lock looks at.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = ?", {status}));
        QVERIFY(addDocument("V1", "D1", "0001", "甲"));
        QVERIFY(addDocument("V1", "D2", "0002", "乙"));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        // Leaves the first row, so that showing 0002 proves the editor took over the list's
        // current document, even after a refused add.
        f.query()->Last();
        auto e = f.editor(TDocumentEditorOpenMode(mode));
        QVERIFY(!f.query()->InEditOrInsert());
        QCOMPARE(edit(e.get(), "QXDBEdit41")->text(), QStringLiteral("0002"));
        // A refusal must give exactly its one message, and plain browsing none.
        QCOMPARE(rec.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 2);
        // The steps move the list's row.
        PressButton(e->button1_first, e.get());
        // The editor has no position of its own: pressing its first button is visible in the
        // list's query.
        QCOMPARE(f.query()->Text("DETAIL_RECORD_ID"), QStringLiteral("D1"));
    }

    // The number check named the editor's number edit; once the editor is gone a refusal
    // of the list's query focuses nothing of it.
    void refusedCheckAfterTheEditorClosed_data() { AddBackendRows(); }
    void refusedCheckAfterTheEditorClosed()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false));
        QVERIFY(addDocument("V1", "D1", "0001"));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        {
            auto e = f.editor(TDocumentEditorOpenMode::Add);
            QVERIFY(f.query()->Inserting());
            // The check refers to the edit without owning it. The reference must be set while the
            // editor lives and be null once the editor is destroyed at the end of this block;
            // pressing the close button alone does not destroy it.
            QCOMPARE(f.list->CheckDefs[0].FocusControl.data(), e->Slots->KeyEdit());
            // The volume's key goes with the check, which ties the search for duplicates to V1.
            QCOMPARE(f.list->CheckDefs[0].ExtraValues, QVariantList({QStringLiteral("V1")}));
            PressButton(e->button_cancel, e.get());
            PressButton(e->button_close, e.get());
        }
        QVERIFY(f.list->CheckDefs[0].FocusControl.isNull());
        f.query()->AddRecord();
        // With no editor or list button involved, the test fills in the volume itself; together
        // with 0001 this repeats D1 and sets off the duplicate check.
        f.query()->SetText("ARCHIVE_RECORD_ID", QStringLiteral("V1"));
        f.query()->SetText("DETAIL_ARCHIVE_ID", QStringLiteral("0001"));
        QVERIFY(Aborted([&] { f.query()->SaveRecord(); }));
        QCOMPARE(rec.LastText(), QStringLiteral("资料编号重复"));
        f.query()->CancelRecord();
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 1);
    }

    // Enter in an empty date edit opens the picker; cancelled, the focus stays; a filled one moves on.
    void dateEnter_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("after");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("empty, picked") << QString() << true << true << false << QString("2022-05-06");
            row("empty, cancelled") << QString() << false << true << true << QString();
            // The confirm value has no effect in this row, because no picker may open over a
            // filled date.
            row("filled") << QString("2020-01-02") << true << false << false
                                                     << QString("2020-01-02");
        });
    }
    void dateEnter()
    {
        QFETCH(QString, before);
        QFETCH(bool, confirm);
        QFETCH(bool, opens);
        QFETCH(bool, stays);
        QFETCH(QString, after);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(true));
        // As soon as one field is defined the default rows no longer apply, so the number needs
        // its own definition next to the date.
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_ID", "件号", 1));
        QVERIFY(addDetailRow("DETAIL_DATE_FIELD2", "成文日期", 3, "Date", "D"));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Add);
        if (!before.isEmpty())
            f.query()->SetText("DETAIL_DATE_FIELD2", before);
        QLineEdit* date = edit(e.get(), "QXDBComboEdit_DETAIL_DATE_FIELD2");
        QVERIFY(date && TSlotLayout::InSight(date));
        bool opened = false;
        // PickDateField does not return while the picker is open, so a timer looks every 10 ms for
        // an active date dialog and answers it from inside the modal loop. If none opens, the
        // timer finds nothing and the flag stays false, as the filled row expects.
        QTimer picker;
        picker.setInterval(10);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            if (auto* form = qobject_cast<TDateForm*>(QApplication::activeModalWidget())) {
                opened = true;
                // The date is selected even when the dialog is then closed, so the empty result in
                // that row shows that closing discards the selection.
                form->Calendar->setSelectedDate(QDate(2022, 5, 6));
                (confirm ? form->button_ok : form->button_close)->click();
            }
        });
        picker.start();
        bool stay = false;
        e->PickDateField(date, true, stay);
        picker.stop();
        QCOMPARE(opened, opens);
        QCOMPARE(stay, stays);
        QCOMPARE(f.query()->Text("DETAIL_DATE_FIELD2"), after);
        QVERIFY(rec.IsEmpty());
        PressButton(e->button_cancel, e.get());
    }

    // A value list opens even over text, lists the top-level type's values only, and its pick is written.
    void valueList_data() { AddBackendRows(); }
    void valueList()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(true));
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_ID", "件号", 1));
        // Find type "DT" gives this text field its value list, and 密级 is the caption looked for
        // later in the dialog's title.
        QVERIFY(addDetailRow("DETAIL_TEXT_FIELD2", "密级", 3, "String", "DT"));
        QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD2_TABLE (ARCHIVE_TYPE_ID, DETAIL_TEXT_FIELD2) VALUES ('001', '秘密')"));
        // A value of another top type, there to show that the list filters: only 秘密, stored for
        // 001, may be offered.
        QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD2_TABLE (ARCHIVE_TYPE_ID, DETAIL_TEXT_FIELD2) VALUES ('002', '绝密')"));
        TMessageRecorder rec;
        TListFixture f;
        QTRY_VERIFY(f.ready());
        auto e = f.editor(TDocumentEditorOpenMode::Add);
        QVERIFY(TSlotLayout::InSight(e->Slots->Control("QXDBComboEdit_DETAIL_TEXT_FIELD2")));
        // Text already in the field must neither keep the list from opening, unlike a filled date
        // with its picker, nor survive the pick.
        f.query()->SetText("DETAIL_TEXT_FIELD2", QStringLiteral("abc"));
        QStringList listed;
        QString caption;
        WhenModal<TSelectNewEditForm>([&](TSelectNewEditForm* dialog) {
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            // Reads every offered row by index, then makes 秘密 the current row, since confirming
            // takes the row the dialog's query stands on.
            const int field = dialog->Query->FieldIndex("DETAIL_TEXT_FIELD2");
            for (int r = 0; r < dialog->Query->RecordCount(); ++r)
                listed << dialog->Query->RowValue(r, field).toString();
            dialog->Query->Locate("DETAIL_TEXT_FIELD2", {QStringLiteral("秘密")});
            dialog->button_OkClick();
        });
        bool stay = false;
        // The 2 selects DETAIL_TEXT_FIELD2. The handler above has to be registered first, because
        // the call waits for the dialog.
        e->PickTextFieldList(2, stay);
        QVERIFY(!stay);
        QCOMPARE(listed, QStringList{"秘密"});
        QVERIFY2(caption.contains(QStringLiteral("密级")), qPrintable(caption));
        QCOMPARE(f.query()->Text("DETAIL_TEXT_FIELD2"), QStringLiteral("秘密"));
        QVERIFY(rec.IsEmpty());
        PressButton(e->button_cancel, e.get());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included below
// for the program to link.
QX_TEST_MAIN(TestDocumentEditor)
#include "test_documenteditor.moc"
