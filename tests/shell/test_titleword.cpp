// The document title word: the dialog stores it in the document query's program name, and the
// main window's menu entry and tool button follow the new word.
#include "FontSetupUnit.h"
#include "MainFormUnit.h"
#include "MessageRecorder.h"
#include "QXEditUnit.h"
#include "SetTitleNameFormUnit.h"
#include "ShellFixture.h"
#include "TestMain.h"
#include <QAction>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace ShellTest;

namespace {

// The name is read straight from row (1, 3) of the program table, so the checks see what was saved
// and not what a window shows. The refusals test deletes this same row to make a save fail, so the
// two WHERE clauses must keep the same keys.
QString storedName()
{
    return Text(QStringLiteral("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3"));
}

} // namespace

class TestTitleWord : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }

    void rename_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("word");
        // The saved name is the word plus the four characters 查询管理, so the nine-character case
        // stores 13. Outer blanks are dropped and inner ones kept: "  卷内 文件 " is stored as "卷内
        // 文件查询管理".
        const struct {
            const char* name;
            const char* typed;
            const char* word;
        } cases[] = {
            {"a new word", "卷内文件", "卷内文件"},
            {"blanks around the word", "  卷内 文件 ", "卷内 文件"},
            {"the unchanged word", "档案明细资料", "档案明细资料"},
            {"nine characters", "一二三四五六七八九", "一二三四五六七八九"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(c.name) << QString::fromUtf8(c.typed)
                                                                   << QString::fromUtf8(c.word);
        });
    }

    void rename()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QFETCH(QString, typed);
        QFETCH(QString, word);
        // The main window is built before the dialog, so it starts with the old word. The later
        // checks on N1 and ToolButton5 then prove that a save updates a window that is already
        // open.
        TMainForm main;
        QCOMPARE(main.N1->text(), QStringLiteral("档案明细资料查询管理"));

        TSetTitleNameForm dialog;
        dialog.show();
        QCOMPARE(dialog.QXEdit1->text(), QStringLiteral("档案明细资料"));
        dialog.QXEdit1->SetText(typed);
        // The recorder is created right before the click, so an empty list speaks for the save.
        TMessageRecorder messages;
        dialog.Button_ok->click();
        QVERIFY(messages.IsEmpty());
        QCOMPARE(dialog.result(), int(TPickDialog::mrOk));
        QCOMPARE(storedName(), word + QStringLiteral("查询管理"));
        QCOMPARE(DetailRecordWord, word);
        QCOMPARE(DetailQueryProgramName, word + QStringLiteral("查询管理"));
        QCOMPARE(main.N1->text(), word + QStringLiteral("查询管理"));
        QCOMPARE(main.ToolButton5->toolTip(), word + QStringLiteral("查询管理"));
        // What the next start reads back.
        QCOMPARE(LoadDetailRecordWord(), word);
    }

    void refusals_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("programRow");
        QTest::addColumn<QString>("message");
        // A save appends 查询管理, so 文件查询管理 would be stored with that ending twice; this is why the
        // word itself may not hold it. The last case types an acceptable word and fails in the
        // save instead, because its row is gone.
        const struct {
            const char* name;
            const char* typed;
            bool programRow;
            const char* message;
        } cases[] = {
            {"empty", "", true, "必须输入标题"},
            {"blanks only", "   ", true, "必须输入标题"},
            {"a word that would be cut at the next start", "文件查询管理", true, "标题中不能含有\"查询管理\""},
            {"no program row", "卷内文件", false, "参数保存过程发生错误"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(c.name) << QString::fromUtf8(c.typed) << c.programRow << QString::fromUtf8(c.message);
        });
    }

    // A refused or failed save tells the user, keeps the dialog open and changes nothing.
    void refusals()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QFETCH(QString, typed);
        QFETCH(bool, programRow);
        QFETCH(QString, message);
        TMainForm main;
        // The row is deleted after the main window has been built, so its caption and tool tip
        // already hold the old name that is compared below.
        if (!programRow)
            QVERIFY(Exec(QStringLiteral("DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3")));
        // This is read after the delete. Without a row, the later comparison shows that the failed
        // save did not put a new one in.
        const QString before = storedName();

        TSetTitleNameForm dialog;
        dialog.show();
        dialog.QXEdit1->SetText(typed);
        TMessageRecorder messages;
        dialog.Button_ok->click();
        QCOMPARE(messages.Texts(), QStringList{message});
        QVERIFY(dialog.isVisible());
        // A result of 0 means the dialog has not been finished by either button, so the user can
        // correct the word and save again.
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.QXEdit1));
        QCOMPARE(storedName(), before);
        QCOMPARE(DetailRecordWord, QStringLiteral("档案明细资料"));
        QCOMPARE(main.N1->text(), QStringLiteral("档案明细资料查询管理"));
        QCOMPARE(main.ToolButton5->toolTip(), QStringLiteral("档案明细资料查询管理"));

        // The dialog can still be cancelled after a refusal.
        dialog.Button_Close->click();
        QCOMPARE(dialog.result(), int(TPickDialog::mrCancel));
    }

    void escSaves_data() { QxTest::AddBackendRows(); }
    void escSaves()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TSetTitleNameForm dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("标题编辑修改窗口"));
        QCOMPARE(dialog.size(), QSize(301, 153));
        // No main window is built here, so the test gives the global word a known value itself
        // before the dialog shows.
        DetailRecordWord = QStringLiteral("档案明细资料");
        dialog.show();
        dialog.QXEdit1->SetText(QStringLiteral("文件"));
        // The picture is for looking at and is not compared with anything. The file name is fixed,
        // so a run on the next backend overwrites it. It has to be taken before Escape ends the
        // dialog.
        const QString file = QDir::temp().filePath(QStringLiteral("qx_titleword.png"));
        QVERIFY(dialog.grab().toImage().save(file));
        qInfo("title word dialog: %s", qPrintable(file));
        // QDialog normally rejects on Escape, but this dialog saves: the result is mrOk and the
        // row holds the new word.
        QTest::keyClick(dialog.QXEdit1, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(TPickDialog::mrOk));
        QCOMPARE(storedName(), QStringLiteral("文件查询管理"));
    }
};

QX_TEST_MAIN(TestTitleWord)
#include "test_titleword.moc"
