// The read-only volume view over a real database: the type path above the
// slots, the captions it hands on, and its two attachment buttons, which
// follow the documents right and open nothing for a volume that is not there.
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "ShowArchivesFormUnit.h"
#include "SlotLayoutUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

using namespace QxTest;

namespace {

bool prepare()
{
    if (!FillArchiveTypeTree())
        return false;
    LogOn(QStringLiteral("U01"), false);
    return AddFieldRow("001", {"ARCHIVE_ID", "案卷号", "String", "T", 1})
        && AddFieldRow("001", {"ARCHIVE_NAME", "案卷题名", "String", "T", 2})
        && AddVolume("V1", "001001001", "WS-1", "第一卷");
}

struct TOpened {
    int files = 0;
    int pictures = 0;
    TVolumeAttachmentRequest last;
};

// Both lists registered; what they were asked lands in *opened.
void registerLists(TOpened* opened)
{
    RegisterVolumeAttachmentLists(
        [opened](const TVolumeAttachmentRequest& r, QWidget*) {
            ++opened->files;
            opened->last = r;
        },
        [opened](const TVolumeAttachmentRequest& r, QWidget*) {
            ++opened->pictures;
            opened->last = r;
        });
}

void showView(TShowArchivesForm& view, const QString& recordId, bool currency)
{
    view.ArchiveRecordId = recordId;
    view.ArchiveTypeId = QStringLiteral("001001001");
    view.RootTypeId = QStringLiteral("001");
    view.CurrencyRight = currency;
    view.show();
    QTRY_VERIFY(view.EditDataSet != nullptr);
}

} // namespace

class TestShowArchives : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetRuntimeDefaults(); }
    void cleanup() { RegisterVolumeAttachmentLists({}, {}); }

    // A third-level type shows three names, top level first, over the volume's slots.
    void typePathAndSlots_data() { AddBackendRows(); }
    void typePathAndSlots()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TShowArchivesForm view;
        showView(view, "V1", true);
        QCOMPARE(view.windowTitle(), QString("档案资料显示窗口"));
        QCOMPARE(view.Label24->text(), QString("文书档案 永久 2020年"));
        QCOMPARE(view.QyMaster->Text("ARCHIVE_NAME"), QString("第一卷"));
        auto* key = qobject_cast<QLineEdit*>(view.Slots->KeyEdit());
        QVERIFY(key);
        QCOMPARE(key->text(), QString("WS-1"));
        QCOMPARE(view.Slots->KeyFieldCaption, QString("案卷号"));
        QCOMPARE(view.Slots->NameFieldCaption, QString("案卷题名"));
        // Top 50, centred across the screen's available area.
        const QRect area = view.screen()->availableGeometry();
        QCOMPARE(view.frameGeometry().top(), area.top() + 50);
        QVERIFY2(qAbs(view.frameGeometry().center().x() - area.center().x()) <= 1,
                 qPrintable(QString::number(view.frameGeometry().left())));
        // Nothing in the view takes typing.
        QVERIFY(!view.QyMaster->InEditOrInsert());
        for (TQXBitButton* b : {view.button_delete, view.button_save, view.button_cancel, view.Button_Print,
                                view.button_Ok, view.button1_first, view.button1_next})
            QVERIFY(b->isHidden());
        QVERIFY(rec.IsEmpty());
    }

    // The buttons follow the documents right, and stay off while a list has no opener; F5 and F6
    // press only an enabled button.
    void buttonsFollowDocumentsRight_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<bool>("enabled");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("right and lists") << true << true << true;
            row("lists without the right") << false << true << false;
            row("right without lists") << true << false << false;
        });
    }
    void buttonsFollowDocumentsRight()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, currency);
        QFETCH(bool, lists);
        QFETCH(bool, enabled);
        QVERIFY(prepare());
        TOpened opened;
        if (lists)
            registerLists(&opened);
        TMessageRecorder rec;
        TShowArchivesForm view;
        showView(view, "V1", currency);
        QCOMPARE(view.Button_add->text(), QString("电子文档"));
        QCOMPARE(view.button_edit->text(), QString("图片资料"));
        QCOMPARE(view.Button_add->isEnabled(), enabled);
        QCOMPARE(view.button_edit->isEnabled(), enabled);
        QTest::keyClick(&view, Qt::Key_F5);
        QTest::keyClick(&view, Qt::Key_F6);
        QCOMPARE(opened.files, enabled ? 1 : 0);
        QCOMPARE(opened.pictures, enabled ? 1 : 0);
        if (enabled) {
            QCOMPARE(opened.last.Volume, view.QyMaster);
            QCOMPARE(opened.last.IdCaption, QString("案卷号"));
            QCOMPARE(opened.last.TitleCaption, QString("案卷题名"));
            QVERIFY(view.Button_add->isEnabled());
        }
        QVERIFY(rec.IsEmpty());
    }

    // A volume that is not there: the slots stay empty and neither list opens.
    void missingVolumeOpensNothing_data() { AddBackendRows(); }
    void missingVolumeOpensNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TOpened opened;
        registerLists(&opened);
        TMessageRecorder rec;
        TShowArchivesForm view;
        showView(view, "NO-SUCH", true);
        QVERIFY(view.QyMaster->IsEmpty());
        view.Button_addClick(nullptr);
        view.button_editClick(nullptr);
        QCOMPARE(rec.Texts(),
                 (QStringList{"没有档案资料,不能有档案电子文档", "没有档案资料,不能有档案图片资料"}));
        QCOMPARE(opened.files + opened.pictures, 0);
    }
};

QX_TEST_MAIN(TestShowArchives)
#include "test_showarchives.moc"
