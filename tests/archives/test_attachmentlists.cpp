// The four attachment lists and their editor over a real database: what each
// list shows, picking a file and saving it (header and content, or neither),
// replacing, order numbers, deleting through the deletion service, the owner
// steps, the status lock of the master, and the read-only lists of the volume view.
#include "ArchiveFormUnit.h"
#include "DMUnit.h"
#include "AttachmentViewUnit.h"
#include "EditAttachmentFormUnit.h"
#include "ModalDriver.h"
#include "QXEditUnit.h"
#include "RecordSetTexts.h"
#include "SelectArchivesDetailFormUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "SelectAttachmentFormUnit.h"
#include "ShowArchivesFormUnit.h"
#include "SlotLayoutUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace QxTest;

namespace {

// Turns the set name of a data row into its table description; a name that matches none of the
// first three gives the document files. It returns a reference because setupFor passes on the
// address, which must stay valid while a list is open.
const TAttachmentTables& tablesNamed(const QString& name)
{
    if (name == QLatin1String("volume pictures"))
        return VolumePictureTables();
    if (name == QLatin1String("document pictures"))
        return DocumentPictureTables();
    if (name == QLatin1String("volume files"))
        return VolumeFileTables();
    return DocumentFileTables();
}

// The spelling matters twice: tablesNamed compares these names whole, and
// replaceKeepsIdAndAsks_data looks for "picture" in them to choose the wording.
const char* const Sets[] = {"volume pictures", "document pictures", "volume files", "document files"};

// Rows for the tests that need nothing but the set: four per backend, each tagged with its set
// name.
void addSetRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("set");
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        for (const char* set : Sets)
            row(QLatin1String(set)) << QString(set);
    });
}

// The owner field tells the two kinds apart: attachments of a volume hang on ARCHIVE_RECORD_ID,
// those of a document on another key.
bool isVolume(const TAttachmentTables& t) { return t.OwnerField == QLatin1String("ARCHIVE_RECORD_ID"); }
bool isPicture(const TAttachmentTables& t) { return t.Family == TAttachmentFamily::Picture; }

// Common ground for most tests: type tree, user, workstation, server date, two volumes and two
// documents. The values come back in the checks: workstation 07 in the generated keys, U01 as
// 用户U01 in the creator and editor names. It returns false at the first step that fails, so call it
// inside QVERIFY.
bool prepare()
{
    if (!FillArchiveTypeTree())
        return false;
    LogOn(QStringLiteral("U01"), false);
    WorkstationNumber = QStringLiteral("07");
    LoadServerDate();
    DetailRecordWord = QStringLiteral("卷内文件");
    // Both documents belong to volume V1, but their own keys are V1 and V2, the same as the volume
    // keys. That lets addStored use owner "V1" or "V2" whichever table set is being tested.
    return AddVolume("V1", "001001", "WS-1", "第一卷") && AddVolume("V2", "001001", "WS-2", "第二卷")
        && Exec("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                "DETAIL_ARCHIVE_NAME) VALUES (?, ?, ?, ?), (?, ?, ?, ?)",
                {"V1", "V1", "D-1", "第一件", "V1", "V2", "D-2", "第二件"});
}

// The owners of a table set: volumes or documents, in number order, on the first.
// The document keys are the volume keys, so one owner id serves both.
struct TOwners {
    // The list steps this very query when its owner buttons are pressed, so a TOwners has to be
    // declared before the list and outlive it.
    TQXQuery query;
    explicit TOwners(const TAttachmentTables& t)
    {
        query.SetDatabaseName(QXDatabaseName);
        const QString table = isVolume(t) ? "QX_ARCHIVE_MASTER_TABLE" : "QX_ARCHIVE_DETAIL_TABLE";
        query.SetTableName(table);
        query.SetSql("SELECT * FROM " + table + " ORDER BY " + (isVolume(t) ? "ARCHIVE_ID" : "DETAIL_ARCHIVE_ID"));
        query.Open();
    }
};

// Writes header and content directly with SQL, past the editor, so the tests start from known
// keys, titles and orders. The two rows are joined by the key field alone; creator and editor
// names are left unset.
bool addStored(const TAttachmentTables& t, const QString& owner, const QString& id, const QString& title, int order,
               const QByteArray& bytes)
{
    return Exec("INSERT INTO " + t.HeaderTable + " (" + t.OwnerField + ", " + t.KeyField + ", " + t.TitleField + ", "
                    + t.OrderField + ") VALUES (?, ?, ?, ?)",
                {owner, id, title, order})
        && Exec("INSERT INTO " + t.ContentTable + " (" + t.KeyField + ", " + t.BlobField + ") VALUES (?, ?)",
                {id, bytes});
}

// This and the next function count the whole table, not one owner's rows, so a zero means nothing
// was left behind anywhere.
int headers(const TAttachmentTables& t) { return Count("SELECT COUNT(*) FROM " + t.HeaderTable); }
int contents(const TAttachmentTables& t) { return Count("SELECT COUNT(*) FROM " + t.ContentTable); }

QByteArray storedBytes(const TAttachmentTables& t, const QString& id)
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT " + t.BlobField + " FROM " + t.ContentTable + " WHERE " + t.KeyField + " = ?",
                                    {id});
    // The marker tells a missing content row from one that is stored but empty; both would
    // otherwise compare as an empty array.
    return q.next() ? q.value(0).toByteArray() : QByteArray("<none>");
}

// Encodes a small picture in memory, so the picture sets are given real JPEG data and no sample
// file has to be kept beside the tests.
QByteArray jpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The two captions come back in the list's label, as in "编号: WS-1  题名: 第一卷". Master is left unset
// here; the test of the status lock fills it in itself.
TAttachmentListSetup setupFor(const TAttachmentTables& t, TQXQuery* owners, bool addRight = true)
{
    TAttachmentListSetup s;
    s.Tables = &t;
    s.OwnerDataSet = owners;
    s.AddRight = addRight;
    s.OwnerIdCaption = QStringLiteral("编号");
    s.OwnerTitleCaption = QStringLiteral("题名");
    return s;
}

// Files to pick, and the picker's answers.
struct TPicks {
    // Replaces the open dialog while it lives. The hook captures this and reads next at the moment
    // the editor asks, so set next before each ButtonClick. The destructor clears the hook, which
    // would otherwise point to a dead object.
    QTemporaryDir dir;
    QString next;
    TPicks()
    {
        SetAttachmentOpenPath([this](TAttachmentFamily) { return next; });
    }
    ~TPicks() { SetAttachmentOpenPath({}); }
    // Writes the file and returns its full path. The QFile is closed, and so flushed, as it goes
    // out of scope, which puts the bytes on disk before the editor reads them.
    QString File(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

// The choice dialog: records the first choice offered and cancels.
struct TChoices {
    // Each entry is "caption:first choice". Returning 0 cancels, so neither browsing nor export
    // goes on to open another window.
    QStringList firstOffered;
    TChoices()
    {
        SetAttachmentChoice([this](const QString& first, const QString&, const QString& caption) {
            firstOffered << caption + ":" + first;
            return 0;
        });
    }
    ~TChoices() { SetAttachmentChoice({}); }
};

// A list of the set shown on its first owner, with an editor over its record set.
struct TListAndEditor {
    // Members are built in this order because the list takes the address of owners.query and the
    // editor works on the list's query. Teardown runs the other way: the destructor removes the
    // editor, then the list, and the owners go last as a member.
    TOwners owners;
    TSelectAttachmentForm* list;
    std::unique_ptr<TEditAttachmentForm> editor;
    TListAndEditor(const TAttachmentTables& t, bool adding)
        : owners(t), list(CreateAttachmentList(setupFor(t, &owners.query), nullptr))
    {
        list->show();
        // The record set opens only after the list has been shown, so the editor is not created
        // until it is active. A timeout gives a warning here, and the test's own checks then fail.
        if (!QTest::qWaitFor([this] { return list->Query->Active(); }))
            qWarning("the attachment list did not open");
        // The editor has the list as its parent and is also held by the unique_ptr. Resetting the
        // pointer before deleting the list takes it off the parent, so it is deleted once.
        editor.reset(CreateAttachmentEditor(list->Query, t, list->FormRights, adding, list));
    }
    ~TListAndEditor()
    {
        editor.reset();
        delete list;
    }
    // Shows the editor and waits until it has put the record set into insert or edit, depending on
    // the adding flag. False means it never got there, for instance because it was refused.
    bool ShowEditor()
    {
        editor->show();
        return QTest::qWaitFor([this] { return list->Query->InEditOrInsert(); });
    }
};

} // namespace

class TestAttachmentLists : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and data row. prepare() and the logon change global settings such as
    // WorkstationNumber, which must not carry over into the next row.
    void init() { ResetRuntimeDefaults(); }

    // Each list shows its own owner's attachments by order under its own caption, columns and grid layout.
    void listShowsItsOwnersAttachments_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("browseFirst");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            const auto row = [&](const char* set, const char* caption, const char* name, const char* columns,
                                 const char* layout, const char* label, const char* browse) {
                backendRow(set) << QString(set) << QString(caption) << QString(name) << QString(columns)
                    << QString(layout)
                    << QString(label) << QString(browse);
            };
            // The two picture lists share one grid layout and its table, while the two file lists
            // share a form name but have a layout table each. Only the document files have no 序号
            // column and a column order that is not kept.
            row("volume pictures", "档案图片保存浏览窗口", "SelectArchiveMasterPictureForm",
                "序号|图片名称|备注|建档人员|建档日期|修改人员|修改日期",
                "SelectArchivePictureForm SYS_SELECT_ARCHIVE_PICTURE_TABLE kept", "编号: WS-1  题名: 第一卷",
                "浏览图片");
            row("document pictures", "卷内文件图片保存浏览窗口", "SelectArchiveDetailPictureForm",
                "序号|图片名称|备注|建档人员|建档日期|修改人员|修改日期",
                "SelectArchivePictureForm SYS_SELECT_ARCHIVE_PICTURE_TABLE kept", "编号: D-1  题名: 第一件",
                "浏览图片");
            row("volume files", "档案电子文档保存浏览窗口", "SelectArchivesMasterFileForm",
                "文件名称|备注|序号|建档人员|建档日期|修改人员|修改日期",
                "SelectArchivesFileForm SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE kept", "编号: WS-1  题名: 第一卷",
                "导出电子文档");
            row("document files", "卷内文件电子文档保存浏览窗口", "SelectArchivesDetailFileForm",
                "文件名称|备注|建档人员|建档日期|修改人员|修改日期",
                "SelectArchivesFileForm SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE free", "编号: D-1  题名: 第一件",
                "导出电子文档");
        });
    }
    void listShowsItsOwnersAttachments()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QFETCH(QString, columns);
        QFETCH(QString, layout);
        QFETCH(QString, label);
        QFETCH(QString, browseFirst);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        // Stored in the wrong order on purpose: "a.jpg|b.jpg" can then come only from sorting by
        // order number. K3 belongs to the second owner and must not show up.
        QVERIFY(addStored(t, "V1", "K2", "b.jpg", 2, "bb"));
        QVERIFY(addStored(t, "V1", "K1", "a.jpg", 1, "aa"));
        QVERIFY(addStored(t, "V2", "K3", "c.jpg", 1, "cc"));
        TMessageRecorder rec;
        TChoices choices;
        TOwners owners(t);
        std::unique_ptr<TSelectAttachmentForm> list(CreateAttachmentList(setupFor(t, &owners.query), nullptr));
        list->show();
        QTRY_VERIFY(list->Query->Active());
        QCOMPARE(list->windowTitle(), caption);
        QCOMPARE(list->objectName(), name);
        QCOMPARE(list->size(), QSize(830, 500));
        QCOMPARE(list->Label240->text(), label);
        QCOMPARE(ColumnText(list->Query, t.TitleField), QString("a.jpg|b.jpg"));
        // Collects the headings of the columns that are not hidden, in the record set's order, to
        // compare them with the row's expected list.
        QStringList shown;
        for (int c = 0; c < list->Query->columnCount(); ++c)
            if (!list->DBGrid->isColumnHidden(c))
                shown << list->Query->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown.join('|'), columns);
        QCOMPARE(list->DBGrid->FormName + " " + list->DBGrid->LayoutTableName + " "
                     + (list->DBGrid->KeepColumnOrder ? "kept" : "free"),
                 layout);
        for (TQXBitButton* b : {list->button_add, list->button_edit, list->button_delete, list->button_find})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(list->Button_Print->isHidden());
        QVERIFY(list->button_Ok->isHidden());

        // F10 browses the current attachment: the picture list offers browsing first.
        QTest::keyClick(list->focusWidget() ? list->focusWidget() : list.get(), Qt::Key_F10);
        // One entry proves that F10 opened the choice dialog exactly once. It is cancelled by the
        // hook, so no attachment window follows and no message is expected.
        QCOMPARE(choices.firstOffered, QStringList{"操作选择窗口:" + browseFirst});
        QVERIFY(rec.IsEmpty());
    }

    // A picked file becomes the title and the content; the picture lists accept only
    // BMP and JPEG names, and nothing is saved without a title.
    void pickAndSave_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            const auto row = [&](const char* set, const char* file, const char* refusal) {
                backendRow(QString::asprintf("%s %s", set, file)) << QString(set) << QString(file) << QString(refusal);
            };
            // An empty refusal means the file is taken. Upper case passes as SCAN.JPG, a name
            // without an extension is refused, and the file sets accept what the picture sets turn
            // down, such as scan.gif.
            row("volume pictures", "scan.jpeg", "");
            row("document pictures", "SCAN.JPG", "");
            row("volume pictures", "plan.bmp", "");
            row("volume pictures", "scan.gif", "图片格式必须是: BMP 、JPG 或 JPEG 格式");
            row("document pictures", "scan", "图片格式必须是: BMP 、JPG 或 JPEG 格式");
            row("volume files", "scan.gif", "");
            row("document files", "setup.exe", "");
        });
    }
    void pickAndSave()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TPicks picks;
        // The length 5 is needed because the text starts with a zero byte, where a plain C string
        // would end. The tail shows that the file is stored byte for byte and not encoded again.
        // The same bytes serve every file name, so a refusal can come only from the name.
        const QByteArray bytes = jpeg() + QByteArray("\0tail", 5);
        picks.next = picks.File(file, bytes);
        TListAndEditor w(t, true);
        QVERIFY2(w.ShowEditor(), qPrintable(rec.Texts().join('|')));
        QVERIFY(w.list->Query->Inserting());
        QCOMPARE(w.editor->focusWidget(), w.editor->QXDBComboEdit1);
        w.editor->QXDBComboEdit1->ButtonClick();
        if (!refusal.isEmpty()) {
            QCOMPARE(rec.Texts(), QStringList{refusal});
            // A refused file leaves the title empty, and saving without a title then stops with a
            // message of its own. The record stays in insert with nothing written, so it is
            // cancelled here before the editor and list are taken down.
            QCOMPARE(w.list->Query->Text(t.TitleField), QString());
            rec.Clear();
            QVERIFY(Aborted([&] { w.editor->button_saveClick(nullptr); }));
            QCOMPARE(rec.Texts(), QStringList{isPicture(t) ? "必须选择要保存的图片文件" : "必须选择要保存的电子文档"});
            QVERIFY(w.list->Query->Inserting());
            QCOMPARE(headers(t) + contents(t), 0);
            w.list->Query->CancelRecord();
            return;
        }
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(w.list->Query->Text(t.TitleField), file);
        w.editor->button_saveClick(nullptr);
        QVERIFY2(w.list->Query->LastSaveOk, qPrintable(rec.Texts().join('|')));
        QVERIFY(!w.list->Query->InEditOrInsert());
        QCOMPARE(headers(t), 1);
        const QString id = w.list->Query->Text(t.KeyField);
        // The key is the workstation number and twelve digits, with an A in front for pictures: 15
        // characters for a picture, 14 for a file.
        QVERIFY2(QRegularExpression(isPicture(t) ? "^A07\\d{12}$" : "^07\\d{12}$").match(id).hasMatch(),
                 qPrintable(id));
        QCOMPARE(storedBytes(t, id), bytes);
        // A single row must match in everything at once: key, owner V1, the file name as title,
        // order 1 for the first attachment, and the logged-on user as creator.
        QCOMPARE(Count("SELECT COUNT(*) FROM " + t.HeaderTable + " WHERE " + t.KeyField + " = ? AND " + t.OwnerField
                           + " = ? AND " + t.TitleField + " = ? AND " + t.OrderField + " = 1 AND CREATE_NAME = ?",
                       {id, "V1", file, "用户U01"}),
                 1);
        QCOMPARE(ColumnText(w.list->Query, t.TitleField), file);
        QVERIFY(rec.IsEmpty());
    }

    // Order numbers: 1 for the first, 1 again after deleting it, 6 after 1 and 5;
    // the document file list shows no order, yet its files are numbered. A
    // picture's number may be typed; a file's may not.
    void orderNumbers_data() { addSetRows(); }
    void orderNumbers()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TPicks picks;
        const QString path = picks.File("p.jpg", jpeg());
        TListAndEditor w(t, false);
        QTRY_VERIFY(w.list->Query->Active());
        w.editor->show();
        TQXQuery* q = w.list->Query;
        // One round of adding as a user does it: the button, the pick, the save. A typed order is
        // set after the pick and just before the save, so it is the value in the record when it is
        // written.
        const auto add = [&](const QString& typedOrder = {}) {
            PressButton(w.editor->Button_add, w.editor.get());
            QVERIFY(q->Inserting());
            picks.next = path;
            w.editor->QXDBComboEdit1->ButtonClick();
            if (!typedOrder.isEmpty())
                q->SetText(t.OrderField, typedOrder);
            w.editor->button_saveClick(nullptr);
            QVERIFY2(q->LastSaveOk, qPrintable(rec.Texts().join('|')));
        };
        add();
        QCOMPARE(q->Text(t.OrderField), QString("1"));
        // The answer is given before the click because the question is asked inside the delete
        // call, which does not return until it is answered.
        rec.Answer(true);
        w.list->button_deleteClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"请确认是否删除 ?"});
        rec.Clear();
        QCOMPARE(headers(t) + contents(t), 0);
        QVERIFY(q->IsEmpty());
        add();
        QCOMPARE(ColumnText(q, t.OrderField), QString("1"));
        // With orders 5 and 1 stored, the next number must be 6, the highest plus one. Counting
        // the two rows would have given 3, and filling the first gap 2.
        QVERIFY(Exec("UPDATE " + t.HeaderTable + " SET " + t.OrderField + " = 5"));
        QVERIFY(addStored(t, "V1", "K1", "one.jpg", 1, "xx"));
        add();
        QCOMPARE(Count("SELECT MAX(" + t.OrderField + ") FROM " + t.HeaderTable), 6);
        QCOMPARE(q->Text(t.OrderField), QString("6"));
        if (isPicture(t)) {
            PressButton(w.editor->Button_add, w.editor.get());
            QVERIFY(!w.editor->QXDBEdit1->ReadOnly());
            q->CancelRecord();
            // The typed 3 fits between the stored numbers and is kept, so the list reads 1|3|5|6,
            // still sorted.
            add("3");
            QCOMPARE(ColumnText(q, t.OrderField), QString("1|3|5|6"));
        } else {
            PressButton(w.editor->Button_add, w.editor.get());
            QVERIFY(w.editor->QXDBEdit1->ReadOnly());
            // For files the number box is skipped by the Tab key as well as being read-only, so
            // the keyboard does not stop at a field that cannot be changed.
            QVERIFY(!(w.editor->QXDBEdit1->focusPolicy() & Qt::TabFocus));
            q->CancelRecord();
        }
        QVERIFY(w.editor->QXDBEdit2->ReadOnly());
        QVERIFY(rec.IsEmpty());
    }

    // Replacing asks first; no keeps the stored one, yes replaces the content
    // under the same id and order. Browsing from the editor offers export first.
    void replaceKeepsIdAndAsks_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("exportFirst");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* set : Sets) {
                const bool picture = QString(set).contains("picture");
                row(set) << QString(set)
                    << QString(picture ? "以前保存的图片\"old.jpg\"将被新选的图片替换，是否继续"
                                       : "以前保存的电子文档\"old.jpg\"将被新选的电子文档替换，是否继续")
                    << QString(picture ? "导出图片" : "导出电子文档");
            }
        });
    }
    void replaceKeepsIdAndAsks()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        QFETCH(QString, question);
        QFETCH(QString, exportFirst);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        // Order 4 is stored for the only attachment so that it can be recognised later: a
        // replacement treated as a new attachment would not keep both K1 and 4.
        QVERIFY(addStored(t, "V1", "K1", "old.jpg", 4, "old bytes"));
        TMessageRecorder rec;
        TPicks picks;
        const QByteArray fresh = jpeg();
        picks.next = picks.File("new.jpg", fresh);
        TListAndEditor w(t, false);
        QVERIFY(w.ShowEditor());
        TQXQuery* q = w.list->Query;
        rec.Answer(false);
        w.editor->QXDBComboEdit1->ButtonClick();
        QCOMPARE(rec.Texts(), QStringList{question + " ?"});
        QCOMPARE(q->Text(t.TitleField), QString("old.jpg"));
        // After a no, the new file must not be waiting in the editor either, or a later save would
        // write it under the old title.
        QVERIFY(!w.editor->PendingContent);
        rec.Clear();
        rec.Answer(true);
        w.editor->QXDBComboEdit1->ButtonClick();
        QCOMPARE(rec.Texts(), QStringList{question + " ?"});
        QCOMPARE(q->Text(t.TitleField), QString("new.jpg"));
        rec.Clear();
        w.editor->button_saveClick(nullptr);
        QVERIFY2(q->LastSaveOk, qPrintable(rec.Texts().join('|')));
        QCOMPARE(headers(t), 1);
        QCOMPARE(contents(t), 1);
        // The title, the content and the editor's name have changed, but key and order have not,
        // and there is still one header and one content row. The replacement went into the
        // existing rows.
        QCOMPARE(storedBytes(t, "K1"), fresh);
        QCOMPARE(Count("SELECT COUNT(*) FROM " + t.HeaderTable + " WHERE " + t.KeyField + " = 'K1' AND " + t.TitleField
                           + " = 'new.jpg' AND " + t.OrderField + " = 4 AND EDIT_NAME = ?",
                       {"用户U01"}),
                 1);
        QCOMPARE(q->Text(t.KeyField), QString("K1"));

        // Once the replacement is saved, the same button leads to the choice dialog instead of the
        // file picker. The hook is installed only now, as the earlier clicks were meant to reach
        // the picker.
        TChoices choices;
        w.editor->QXDBComboEdit1->ButtonClick();
        QCOMPARE(choices.firstOffered, QStringList{"操作选择窗口:" + exportFirst});
        QVERIFY(rec.IsEmpty());
    }

    // When the content cannot be written, no header is left and the user is told.
    void contentFailureLeavesNoHeader_data() { addSetRows(); }
    void contentFailureLeavesNoHeader()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        QVERIFY(Exec("DROP TABLE " + t.ContentTable));
        // The table comes back with the same column names but accepts nothing except the letter q.
        // The header can therefore be written and the content insert fails, which is the case to
        // test. The CHECK does the work on SQLite, which does not enforce a VARCHAR length.
        QVERIFY(Exec("CREATE TABLE " + t.ContentTable + " (" + t.KeyField + " VARCHAR(16) NOT NULL, " + t.BlobField
                     + " VARCHAR(1) NOT NULL CHECK (" + t.BlobField + " = 'q'))"));
        TMessageRecorder rec;
        TPicks picks;
        picks.next = picks.File("scan.jpg", jpeg());
        TListAndEditor w(t, true);
        QVERIFY(w.ShowEditor());
        w.editor->QXDBComboEdit1->ButtonClick();
        w.editor->button_saveClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{isPicture(t) ? "图片文件保存过程发生错误" : "电子文档保存过程发生错误"});
        QVERIFY(!w.list->Query->LastSaveOk);
        // The failed save must also leave insert mode and an empty list, so the screen agrees with
        // the table, where no header may remain.
        QVERIFY(!w.list->Query->InEditOrInsert());
        QVERIFY(w.list->Query->IsEmpty());
        QCOMPARE(headers(t), 0);
    }

    // A delete answered no, or refused by the volume's status, leaves header and content.
    void deleteAskedAndLocked_data() { addSetRows(); }
    void deleteAskedAndLocked()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        // The status belongs to the volume even for the two document sets: a document's
        // attachments are locked by the volume it lies in.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = ? WHERE ARCHIVE_RECORD_ID = 'V1'", {"已审核"}));
        QVERIFY(addStored(t, "V1", "K1", "a.jpg", 1, "aa"));
        TMessageRecorder rec;
        TOwners owners(t);
        // The volume whose status locks its attachments, as the workspace holds it.
        TQXQuery volume;
        volume.SetDatabaseName(QXDatabaseName);
        volume.SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'"));
        // With the status check on and 未审核 as the value that allows editing, the 已审核 set above
        // locks this record set, and through Master the attachment list as well.
        volume.ActiveStatus = true;
        volume.SetStatusEditValue(QStringLiteral("未审核"));
        volume.Open();
        TAttachmentListSetup s = setupFor(t, &owners.query);
        s.Master = &volume;
        std::unique_ptr<TSelectAttachmentForm> list(CreateAttachmentList(s, nullptr));
        list->show();
        QTRY_VERIFY(list->Query->Active());

        // The refusal comes before the question: there is one message, it names the status, and no
        // confirmation is asked. Edit and add are tried on the record set itself, so the lock does
        // not depend on the buttons.
        QVERIFY(Aborted([&] { list->button_deleteClick(nullptr); }));
        QCOMPARE(rec.Messages.size(), 1);
        QVERIFY2(rec.LastText().contains("已审核"), qPrintable(rec.LastText()));
        QVERIFY(Aborted([&] { list->Query->EditRecord(); }));
        QVERIFY(Aborted([&] { list->Query->AddRecord(); }));
        QVERIFY(!list->Query->InEditOrInsert());

        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = ?", {"未审核"}));
        // The query still holds the old status; it has to be read again before the lock opens.
        volume.Close();
        volume.Open();
        rec.Clear();
        rec.Answer(false);
        QVERIFY(Aborted([&] { list->button_deleteClick(nullptr); }));
        QCOMPARE(rec.Texts(), QStringList{"请确认是否删除 ?"});
        // Two is one header and one content row, so answering no has removed neither.
        QCOMPARE(headers(t) + contents(t), 2);
        QCOMPARE(ColumnText(list->Query, t.KeyField), QString("K1"));
    }

    // The steps move the opener's owner and reload; the ends are said after the
    // move. Editing needs an attachment.
    void ownerSteps_data() { addSetRows(); }
    void ownerSteps()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        QVERIFY(addStored(t, "V1", "K1", "a.jpg", 1, "aa"));
        QVERIFY(addStored(t, "V2", "K2", "b.jpg", 1, "bb"));
        TMessageRecorder rec;
        TOwners owners(t);
        std::unique_ptr<TSelectAttachmentForm> list(CreateAttachmentList(setupFor(t, &owners.query), nullptr));
        list->show();
        QTRY_VERIFY(list->Query->Active());
        // The buttons step owners.query itself, then the list loads that owner's attachments and
        // its label. From V1 the last owner is V2, whose one attachment is K2.
        list->button1_lastClick(nullptr);
        QCOMPARE(ColumnText(list->Query, t.KeyField), QString("K2"));
        QVERIFY(list->Label240->text().contains(isVolume(t) ? "WS-2" : "D-2"));
        QVERIFY(rec.IsEmpty());
        // Already on the last owner, so the step changes nothing and is answered with a message.
        // RecNo counts from 1, which is what the check after stepping back expects.
        list->button1_nextClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"已到最后一个纪录"});
        QCOMPARE(ColumnText(list->Query, t.KeyField), QString("K2"));
        rec.Clear();
        list->button1_firstClick(nullptr);
        QCOMPARE(ColumnText(list->Query, t.KeyField), QString("K1"));
        list->button1_priorClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"已到第一个纪录"});
        QCOMPARE(owners.query.RecNo(), 1);

        // The headers are deleted behind the list's back, so it has to reload before it knows that
        // it is empty. Editing then gives a message, worded by family, instead of opening the
        // editor.
        QVERIFY(Exec("DELETE FROM " + t.HeaderTable));
        list->OpenAttachments();
        rec.Clear();
        list->button_editClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{isPicture(t) ? "没有图片资料" : "没有档案资料"});
    }

    // The read-only volume view opens both volume lists for browsing and export only.
    void readOnlyFromVolumeView_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* set : {"volume pictures", "volume files"})
                row(set) << QString(set);
        });
    }
    void readOnlyFromVolumeView()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, set);
        const TAttachmentTables& t = tablesNamed(set);
        QVERIFY(prepare());
        // The captions of these two field rows end up in the list's label, "案卷号: WS-1  案卷题名: 第一卷",
        // in place of the ones setupFor uses.
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "案卷号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "案卷题名", "String", "T", 2}));
        QVERIFY(addStored(t, "V1", "K1", "a.jpg", 1, "aa"));
        // The view reaches the attachment lists through registered openers, so they have to be
        // registered before one of its buttons is pressed.
        RegisterArchiveFormLists();
        TMessageRecorder rec;
        TShowArchivesForm view;
        view.ArchiveRecordId = QStringLiteral("V1");
        view.ArchiveTypeId = QStringLiteral("001001");
        view.RootTypeId = QStringLiteral("001");
        view.CurrencyRight = true;
        view.show();
        QTRY_VERIFY(view.EditDataSet != nullptr);

        QString seen;
        // Set up before the button is pressed, because the list is modal and the click returns
        // only after it is closed. A null list means none appeared, and "no list" then fails the
        // comparison instead of leaving the wait to run out.
        WhenModal<TSelectAttachmentForm>([&](TSelectAttachmentForm* list) {
            if (!list) {
                seen = "no list";
                return;
            }
            QStringList on;
            for (TQXBitButton* b : {list->button_add, list->button_edit, list->button_delete, list->button_find})
                on << b->objectName() + (b->isEnabled() ? "+" : "-");
            // Pressed to show that the keyboard gives no way round the disabled buttons: the text
            // must still end in "browsing". Find stays enabled, since it changes nothing.
            QTest::keyClick(list, Qt::Key_F5);
            seen = list->objectName() + " " + on.join(' ') + " " + ColumnText(list->Query, t.KeyField) + " "
                + list->Label240->text() + " " + (list->Query->InEditOrInsert() ? "editing" : "browsing");
            list->button_closeClick(nullptr);
        });
        if (isPicture(t))
            view.button_editClick(nullptr);
        else
            view.Button_addClick(nullptr);
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen, QString(isPicture(t) ? "SelectArchiveMasterPictureForm" : "SelectArchivesMasterFileForm")
                           + " button_add- button_edit- button_delete- button_find+ K1 案卷号: WS-1  案卷题名: 第一卷 "
                             "browsing");
        QVERIFY(rec.IsEmpty());
        QCOMPARE(headers(t), 1);
    }

    // The workspace's buttons open the volume lists on its current volume, with
    // its add right; its status locks the volume's attachments and the steps move it.
    void openedByTheWorkspace_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("pictures");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("pictures") << true;
            row("files") << false;
        });
    }
    void openedByTheWorkspace()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, pictures);
        QVERIFY(FillArchiveTypeTree());
        QVERIFY(AddUserWithRights(QStringLiteral("U01"), true, 2, QStringLiteral("1111111")));
        LogOn(QStringLiteral("U01"), false);
        LoadServerDate();
        QVERIFY(AddVolume("R1", "001", "A1", "一"));
        // R2 is the audited volume and the one with an attachment, so a single visit shows both
        // the loaded list and the status lock.
        QVERIFY(AddVolume("R2", "001", "A2", "二", {}, QStringLiteral("已审核")));
        const TAttachmentTables& t = pictures ? VolumePictureTables() : VolumeFileTables();
        QVERIFY(addStored(t, "R2", "K2", "b.jpg", 1, "bb"));
        RegisterArchiveFormLists();
        TMessageRecorder rec;
        // The workspace asks for a type, a search and a sort order while it starts. The answers
        // are queued before it is shown, in the order the dialogs come; otherwise start-up would
        // wait on the first of them.
        TModalScript script;
        // The workspace's default field rows offer more than one order.
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QVERIFY(form.Query->Locate("ARCHIVE_RECORD_ID", {"R2"}));

        QString seen;
        QStringList refusals;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectAttachmentForm*>(w);
            QVERIFY(list);
            seen = list->objectName() + " " + (list->button_add->isEnabled() ? "add" : "no add") + " "
                + ColumnText(list->Query, t.KeyField) + " " + list->Label240->text();
            rec.Clear();
            // The add button is enabled by the user's right, yet the add itself is refused by the
            // status. The recorder is cleared just before, so refusals holds the messages of this
            // one attempt.
            Aborted([&] { list->Query->AddRecord(); });
            refusals = rec.Texts();
            list->Query->CancelRecord();
            list->button1_firstClick(nullptr);
            // Puts the list's owner and the workspace's current volume side by side, giving a text
            // such as "R1=R1" after the step to the first.
            seen += " then " + list->OwnerRecordId() + "=" + form.Query->Text("ARCHIVE_RECORD_ID");
            list->button_closeClick(nullptr);
        });
        (pictures ? form.SpeedButton4 : form.SpeedButton3)->click();
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join(" | ")));
        QCOMPARE(seen.section(" then ", 0, 0).section(' ', 0, 2),
                 QString(pictures ? "SelectArchiveMasterPictureForm" : "SelectArchivesMasterFileForm") + " add K2");
        QVERIFY2(seen.contains(": A2"), qPrintable(seen));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains("已审核"), qPrintable(refusals.first()));
        const QString first = seen.section(" then ", 1);
        // Equal sides prove that the list moved the workspace's own record set and not a copy. The
        // next check proves that it moved at all, without fixing which volume sorts first.
        QCOMPARE(first.section('=', 0, 0), first.section('=', 1));
        QVERIFY(first != "R2=R2");
    }

    // The document list's two buttons open the document lists, 460 high, on its
    // current document with its add right or read-only.
    void openedByTheDocumentList_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<bool>("mayAdd");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("pictures, may add") << true << true;
            row("files, read-only") << false << false;
        });
    }
    void openedByTheDocumentList()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, pictures);
        QFETCH(bool, mayAdd);
        QVERIFY(prepare());
        const TAttachmentTables& t = pictures ? DocumentPictureTables() : DocumentFileTables();
        QVERIFY(addStored(t, "V2", "K2", "b.jpg", 1, "bb"));
        RegisterArchiveFormLists();
        TMessageRecorder rec;
        TOwners documents(t);
        // The second document is chosen because a list that ignored the current record and took
        // the first would show D-1 and no attachment.
        QVERIFY(documents.query.Locate("DETAIL_RECORD_ID", {"V2"}));
        TDocumentAttachmentRequest request;
        request.Documents = &documents.query;
        request.MayAdd = mayAdd;
        request.DocumentIdCaption = QStringLiteral("件号");
        request.DocumentTitleCaption = QStringLiteral("题名");
        QString seen;
        WhenModal<TSelectAttachmentForm>([&](TSelectAttachmentForm* list) {
            if (!list) {
                seen = "no list";
                return;
            }
            // Height, add right, attachment and label go into one text, so a single comparison
            // covers them. The height differs from the 500 of a list created directly.
            seen = list->objectName() + " " + QString::number(list->height()) + " "
                + (list->button_add->isEnabled() ? "add" : "no add") + " " + ColumnText(list->Query, t.KeyField) + " "
                + list->Label240->text();
            list->button_closeClick(nullptr);
        });
        // The openers are functions held in a registry and filled by RegisterArchiveFormLists;
        // checking the one picked before the call turns a missing registration into a failed test.
        const TDocumentAttachmentOpener& open =
            pictures ? DocumentAttachmentOpeners().Pictures : DocumentAttachmentOpeners().Files;
        QVERIFY(open);
        open(request, nullptr);
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen, QString(pictures ? "SelectArchiveDetailPictureForm" : "SelectArchivesDetailFileForm") + " 460 "
                           + (mayAdd ? "add" : "no add") + " K2 件号: D-2  题名: 第二件");
        QVERIFY(rec.IsEmpty());
    }
};

QX_TEST_MAIN(TestAttachmentLists)
#include "test_attachmentlists.moc"
