// The foundation's pick routines with the real dialogs installed.
#include "DirOpenFormUnit.h"
#include "FindStatusFormUnit.h"
#include "FoundationDialogsUnit.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "QXNDBGridUnit.h"
#include "SelectFormUnit.h"
#include "ShowPictureFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include <QBuffer>
#include <QComboBox>
#include "QXEditUnit.h"
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include "QXColorUnit.h"

// Drives the pick routines end to end: the test registers what the user would do in the modal
// window, calls the routine, then checks what came back through its reference arguments. Tests
// that need data open a database per backend row and create their own tables first. The cancel
// cases reuse or preset the arguments, so that an untouched value can be told from a written one.
class TestFoundationDialogs : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so that the routines called below reach the real dialogs.
    void initTestCase() { InstallFoundationDialogs(); }

    void valuePick_data() { QxTest::AddBackendRows(); }
    void valuePick()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        // Two of the three values contain "号柜" and one contains "档案", which gives the two searches
        // below 2 hits and 1 hit.
        for (QString v : {"A区1号柜", "A区2号柜", "B区档案室"})
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      "INSERT INTO QX_TEXT_FIELD5_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD5) VALUES ('001', ?)",
                                      {v}));
        TMessageRecorder rec;
        QString title, header;
        QColor base;
        int rows = 0;
        WhenModal<TSelectForm>([&](TSelectForm* f) {
            title = f->windowTitle();
            header = f->Query_Select->headerData(0, Qt::Horizontal).toString();
            base = f->DBGrid->palette().color(QPalette::Base);
            rows = f->RecordCount();
            // Index row 1 is the second hit, A区2号柜, so accepting a default first row would not
            // pass.
            f->DBGrid->setCurrentIndex(f->Query_Select->index(1, 0));
            f->Button_OK->click();
        });
        // The argument works both ways: it carries the search text in and the chosen entry out.
        QString value = "号柜", picked;
        PickTextField5Value(value, picked, "存放位置", "001");
        QCOMPARE(title, QString("数据选择窗口"));
        QCOMPARE(header, QString("存放位置"));
        QCOMPARE(base, BgrColor(0xFDFDEE));
        QCOMPARE(rows, 2);
        QCOMPARE(value, QString("A区2号柜"));
        QCOMPARE(picked, QString("0"));

        // Cancelling must leave the search text as it was and the second argument empty, even
        // though a matching entry exists.
        WhenModal<TSelectForm>([&](TSelectForm* f) { f->Button_Cancel->click(); });
        value = "档案";
        picked.clear();
        PickTextField5Value(value, picked, "存放位置", "001");
        QCOMPARE(value, QString("档案"));
        QVERIFY(picked.isEmpty());
        QVERIFY(rec.IsEmpty());
    }

    void lendStatus()
    {
        TMessageRecorder rec;
        WhenModal<TFindStatusForm>([&](TFindStatusForm* f) {
            f->QXComboBox1->setCurrentIndex(f->QXComboBox1->findText("已归还"));
            f->Button_ok->click();
        });
        QString status, condition;
        PickLendStatusFilter(status, condition);
        QCOMPARE(status, QString("已归还"));
        QCOMPARE(condition, QString(" (NOT(RETURN_DATE IS NULL))@"));

        // The status still holds the first answer here, so finding it unchanged shows that cancel
        // writes nothing.
        WhenModal<TFindStatusForm>([&](TFindStatusForm* f) { f->Button_Close->click(); });
        PickLendStatusFilter(status, condition);
        QCOMPARE(status, QString("已归还"));
    }

    void storedPicture_data() { QxTest::AddBackendRows(); }
    void storedPicture()
    {
        QX_OPEN_TEST_DB(db);
        // The binary column type has a different name on each backend.
        const QString blob = db.IsPostgres() ? "BYTEA" : "BLOB";
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE PICS (PICTURE_RECORD_ID VARCHAR(20), "
                                                  "PICTURE_SAVE_NAME " + blob + ")"));
        // The uneven 8 by 6 size lets the later size check also catch swapped width and height.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        // The encoded picture is bound as a parameter, so its raw bytes never become part of the
        // SQL text.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO PICS VALUES ('P1', ?)", {bytes}));

        TMessageRecorder rec;
        QString title;
        QSize shown;
        WhenModal<TShowPictureForm>([&](TShowPictureForm* f) {
            title = f->windowTitle();
            // The size is copied while the window is open, since the form pointer is not to be
            // used after the call.
            shown = f->Picture().size();
            f->close();
        });
        ShowStoredPicture("图片显示窗口", "扫描件.bmp",
                          TSqlFragment("SELECT * FROM PICS WHERE PICTURE_RECORD_ID = ?", {"P1"}));
        QCOMPARE(title, QString("图片显示窗口"));
        QCOMPARE(shown, QSize(8, 6));
        QVERIFY(rec.IsEmpty());
    }

    // The folder chooser opens on the given folder and answers the confirmed one.
    void folderChooser()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("备份/2024"));
        // Two nested folders are needed: the chooser opens on 备份/2024 and one step up must end at
        // 备份.
        const QString start = tmp.path() + "/备份/2024";
        QString shown;
        WhenModal<TDirOpenForm>([&](TDirOpenForm* f) {
            shown = f->Edit1->text();
            f->SpeedButton1->click();
            f->button_ok->click();
        });
        QString folder = start;
        QVERIFY(ChooseDirectory(folder));
        QCOMPARE(shown, QDir::toNativeSeparators(start));
        // The answer uses native separators and ends with one, although the start folder was
        // passed without it.
        QCOMPARE(folder, QDir::toNativeSeparators(tmp.path() + "/备份") + FolderSeparator());

        WhenModal<TDirOpenForm>([&](TDirOpenForm* f) { f->button_close->click(); });
        // On cancel the function returns false and the caller's text must survive.
        QString kept = "unchanged";
        QVERIFY(!ChooseDirectory(kept));
        QCOMPARE(kept, QString("unchanged"));
    }
};

QTEST_MAIN(TestFoundationDialogs)
#include "test_foundationdialogs.moc"
