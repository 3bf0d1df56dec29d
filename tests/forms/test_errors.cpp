// How failures reach the user: real database errors of both back ends, date
// and format hints, the silent abort, exceptions thrown by slots, the message
// list window, and the progress window with its stop button.
#include "QXApplicationUnit.h"
#include "ErrorMsgUnit.h"
#include "ExceptionUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXThreadUnit.h"
#include "TestDatabase.h"
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <optional>
#include <stdexcept>

// Provokes failures on purpose and compares what the program would show for them. Helpers in the
// unnamed namespace build two small tables and return a failed statement or connection as an
// optional EDBEngineError, which is empty when nothing went wrong. The database tests pass that
// error to DbErrorKindOf and ExceptionMessages, while the window tests click real widgets and read
// the boxes from a TMessageRecorder. Blocking dialogs are driven by zero timers that are queued
// before the blocking call. main supplies the TQXApplication that slot exceptions pass through.
// Registering TDbErrorKind as a metatype lets it be a test data column.
Q_DECLARE_METATYPE(TDbErrorKind)

namespace {

// The expected texts are spelled out here instead of being taken from the program, so a changed
// wording there makes these tests fail.
const QString KeyMessage = QStringLiteral("数据库主键重复");
const QString ReferenceMessage = QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除");
const QString TooBigMessage = QStringLiteral("数据太大,不能保存数据");
const QString ChangedMessage = QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据");
const QString OpenMessage = QStringLiteral("数据库打开过程发生错误");
const QString InUseMessage = QStringLiteral("有未关闭的数据表");
const QString GenericMessage = QStringLiteral("数据库操作错误");

// Prepares the rows the failing statements rely on. M must come before D, because D.MID references
// M, and row 'd1' pointing at M '1' is what makes deleting or renaming '1' a foreign key
// violation.
void makeTables()
{
    QSqlDatabase db = QSqlDatabase::database(QXDatabaseName);
    QSqlQuery q(db);
    // The widths are part of the test data. NAME holds 5 characters, so the 8 of "abcdefgh" do not
    // fit, and NUMERIC(4,2) ends at 99.99, so 12345 overflows.
    QVERIFY2(q.exec("CREATE TABLE M (ID VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(5) NOT NULL, "
                    "AMOUNT NUMERIC(4,2))"),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec("CREATE TABLE D (ID VARCHAR(10) NOT NULL PRIMARY KEY, MID VARCHAR(10) REFERENCES M(ID))"));
    QVERIFY(q.exec("INSERT INTO M VALUES ('1', 'a', 1.5)"));
    QVERIFY(q.exec("INSERT INTO D VALUES ('d1', '1')"));
}

// Runs a statement that must fail and answers the error it raised, the way the
// program's SQL routines raise it.
std::optional<EDBEngineError> failing(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    // The failure may come from either step: a syntax error or an unknown table can already
    // surface in prepare, a broken constraint not before exec. Both leave their error in the same
    // query object, so lastError covers either case.
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (ok)
        return std::nullopt;
    return EDBEngineError(q.lastError(), sql);
}

std::optional<EDBEngineError> openFailure(const QxTest::TestDatabase& testDb)
{
    // The random suffix gives the connection a name of its own, so adding it cannot replace the
    // program's connection or one left by another row.
    const QString name = QStringLiteral("bad_") + QUuid::createUuid().toString(QUuid::Id128);
    // Declared outside the inner block so that it outlives the connection. The block destroys the
    // QSqlDatabase handle before removeDatabase runs, since Qt warns about a connection that is
    // still in use when it is removed.
    std::optional<EDBEngineError> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(testDb.IsPostgres() ? "QPSQL" : "QSQLITE", name);
        if (testDb.IsPostgres()) {
            db.setHostName(QxTest::PgParameter("host"));
            db.setPort(QxTest::PgParameter("port").toInt());
            db.setUserName(QxTest::PgParameter("user"));
            // Host, port and user are the regular test parameters, so the missing database is what
            // makes the server refuse.
            db.setDatabaseName("qx_no_such_database");
        } else {
            // SQLite creates a missing file on open but not the folders above it, so a path
            // through folders that do not exist fails.
            db.setDatabaseName(testDb.Folder() + "/no/such/folder/x.db");
        }
        if (!db.open())
            result = EDBEngineError(db.lastError());
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// A table or database still in use: SQLite refuses to drop a table that an
// unfinished statement reads; PostgreSQL refuses to drop a database with a session.
std::optional<EDBEngineError> inUseFailure(const QxTest::TestDatabase& testDb)
{
    if (!testDb.IsPostgres()) {
        QSqlDatabase db = QSqlDatabase::database(QXDatabaseName);
        QSqlQuery q(db);
        // With a second row, the SELECT below still has something to deliver after its first
        // next(), so it stays unfinished.
        q.exec("INSERT INTO M VALUES ('2', 'b', 1)");
        QSqlQuery reading(db);
        reading.setForwardOnly(true);
        if (!reading.exec("SELECT ID FROM M") || !reading.next())
            return std::nullopt;
        // The reader is on M but D is dropped. SQLite refuses a drop while another statement on
        // the same connection is still reading, and failing() uses that same connection. No table
        // references D, so a foreign key cannot be the cause instead. The reading query must stay
        // alive until failing() has returned.
        return failing("DROP TABLE D");
    }
    const QString name = QStringLiteral("admin_") + QUuid::createUuid().toString(QUuid::Id128);
    std::optional<EDBEngineError> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(QxTest::PgParameter("host"));
        db.setPort(QxTest::PgParameter("port").toInt());
        db.setUserName(QxTest::PgParameter("user"));
        // PostgreSQL does not let a session drop the database it is connected to, so the attempt
        // is made from the "postgres" database. The test's own open connection is the session that
        // blocks it.
        db.setDatabaseName("postgres");
        if (db.open()) {
            QSqlQuery q(db);
            // The name is quoted because PostgreSQL folds unquoted identifiers to lower case, and
            // an identifier cannot be passed as a bound value.
            if (!q.exec("DROP DATABASE \"" + testDb.DatabaseName() + "\""))
                result = EDBEngineError(q.lastError(), q.lastQuery());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The query component's write keyed by the starting values: no row matched.
std::optional<EDBEngineError> changedFailure()
{
    const QString sql = "UPDATE M SET NAME = ? WHERE ID = ? AND NAME = ?";
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    q.prepare(sql);
    q.addBindValue("x");
    q.addBindValue("1");
    // The stored name is 'a', so the condition on 'old' matches nothing. The UPDATE itself
    // succeeds with 0 rows affected, which is why the error is built by hand and not taken from
    // the query.
    q.addBindValue("old");
    if (!q.exec() || q.numRowsAffected() != 0)
        return std::nullopt;
    // The optional holds an EDBEngineError, so whatever DbErrorKindOf reads later has to survive
    // that conversion.
    return ERecordChanged(sql);
}

QString readFile(const QString& path)
{
    QFile f(path);
    // The marker text keeps a missing file from looking like an empty one in a comparison. The
    // file is opened without text translation, so line ends are compared as they were written.
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Qt Test runs the private slots as tests, with two special cases: a slot ending in _data fills
// the rows for its namesake, and init runs before each test function and each data row. The class
// lives in a source file, so the moc output has to be included at the end.
class TestErrors : public QObject {
    Q_OBJECT

private slots:
    // DateSeparator is a global that otherErrors changes to "/" for one row. Resetting it here
    // keeps the order of the tests from mattering to those that expect YYYY-MM-DD.
    void init() { DateSeparator = "-"; }

    // ---- real database errors ---------------------------------------------

    void databaseErrors_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<TDbErrorKind>("kind");
        QTest::addColumn<QString>("fixed"); // empty: "数据库操作错误" and the error box
        // The row object supplies the backend column itself, so the values streamed below start
        // with sql and must follow the column order: sql, values, kind, fixed.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            const QString b = row.Backend();
            row("duplicate key") << "INSERT INTO M VALUES (?, ?, ?)" << QVariantList{"1", "b", 1}
                                  << TDbErrorKind::UniqueViolation << KeyMessage;
            row("referenced row deleted") << "DELETE FROM M WHERE ID = ?" << QVariantList{"1"}
                                           << TDbErrorKind::ForeignKeyViolation << ReferenceMessage;
            row("referenced key changed") << "UPDATE M SET ID = ? WHERE ID = ?" << QVariantList{"7", "1"}
                                           << TDbErrorKind::ForeignKeyViolation << ReferenceMessage;
            // Not a deletion: the deletion message would be wrong here.
            row("reference to a missing row") << "INSERT INTO D VALUES (?, ?)" << QVariantList{"d2", "404"}
                                               << TDbErrorKind::MissingReference << QString();
            // An invalid QVariant is bound as NULL, which the NOT NULL column NAME rejects.
            row("required column null") << "INSERT INTO M (ID, NAME) VALUES (?, ?)" << QVariantList{"3", QVariant()}
                                         << TDbErrorKind::NotNullViolation << QString();
            row("syntax error") << "SELEC ID FROM M" << QVariantList{} << TDbErrorKind::Syntax << QString();
            row("unknown table") << "SELECT ID FROM NO_SUCH_TABLE" << QVariantList{} << TDbErrorKind::Syntax
                                  << QString();
            if (b == "postgres") {
                row("reference changed to a missing row") << "UPDATE D SET MID = ? WHERE ID = ?"
                                                           << QVariantList{"404", "d1"}
                                                           << TDbErrorKind::MissingReference << QString();
                // SQLite keeps any length; the client checks widths there.
                row("text too long") << "INSERT INTO M VALUES (?, ?, ?)" << QVariantList{"4", "abcdefgh", 1}
                                      << TDbErrorKind::ValueTooLong << TooBigMessage;
                row("number too big") << "INSERT INTO M VALUES (?, ?, ?)" << QVariantList{"5", "e", 12345}
                                       << TDbErrorKind::ValueTooLong << TooBigMessage;
            }
            // A leading '#' marks a row that has no single failing statement. databaseErrors
            // compares the whole word and calls the matching helper instead of sending it to the
            // database.
            row("open failed") << "#open" << QVariantList{} << TDbErrorKind::Connection << OpenMessage;
            row("table in use") << "#inuse" << QVariantList{} << TDbErrorKind::InUse << InUseMessage;
            row("update matched no row") << "#changed" << QVariantList{} << TDbErrorKind::RowNotFound
                                          << ChangedMessage;
        });
    }

    void databaseErrors()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(TDbErrorKind, kind);
        QFETCH(QString, fixed);
        makeTables();

        std::optional<EDBEngineError> error;
        if (sql == "#open")
            error = openFailure(db);
        else if (sql == "#inuse")
            error = inUseFailure(db);
        else if (sql == "#changed")
            error = changedFailure();
        else
            error = failing(sql, values);
        // An empty optional means the provocation did not work, for instance because the statement
        // succeeded. Stopping here also guards the dereferences below.
        QVERIFY2(error.has_value(), "the statement did not fail");
        const QString detail = error->Error().nativeErrorCode() + " " + error->Error().text();

        QCOMPARE(DbErrorKindOf(*error), kind);
        const auto messages = ExceptionMessages(*error);
        if (!fixed.isEmpty()) {
            // Comparing the whole list also proves that no error box follows: a kind with a fixed
            // message yields that one warning and nothing else.
            QCOMPARE(messages, (QList<TExceptionMessage>{{TMessageKind::Warning, fixed}}));
            return;
        }
        // Without a fixed message there are two entries in a set order, first the generic warning
        // for the user and then the technical details.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], (TExceptionMessage{TMessageKind::Warning, GenericMessage}));
        QCOMPARE(messages[1].Kind, TMessageKind::Error);
        const QString box = messages[1].Text;
        QVERIFY2(box.startsWith("EDBEngineError:ErrorCode: (" + error->Error().nativeErrorCode() + ","),
                 qPrintable(box));
        // The details follow the pattern "(code,number)", tab, database text, carriage return.
        // Codes and texts differ between the back ends, so the parts are checked separately and
        // the exact string is left to engineErrorText.
        QVERIFY2(box.contains('\t') && box.endsWith('\r'), qPrintable(box));
        QVERIFY2(box.contains(error->Error().databaseText().trimmed()), qPrintable(detail));
    }

    // The boxes carry the captions of the system.
    void handlerShowsBoxes_data() { QxTest::AddBackendRows(); }
    void handlerShowsBoxes()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto error = failing("SELECT FROM WHERE");
        QVERIFY(error);
        // The recorder has to exist before the handler is called, because it collects the boxes
        // that the lines below inspect.
        TMessageRecorder rec;
        ShowExceptionMessage(nullptr, *error);
        QCOMPARE(rec.Messages.size(), 2);
        QCOMPARE(rec.Messages[0].caption, QString("提示信息"));
        QCOMPARE(rec.Messages[0].text, GenericMessage);
        QCOMPARE(rec.Messages[1].caption, QString("错误信息"));
        QVERIFY(rec.Messages[1].text.startsWith("EDBEngineError:ErrorCode: ("));
    }

    void engineErrorText()
    {
        // An engine error without an entry: the codes and details are missing, nothing is translated.
        QCOMPARE(ExceptionMessages(EDBEngineError(QSqlError())),
                 (QList<TExceptionMessage>{{TMessageKind::Error, "EDBEngineError:ErrorCode:\t"}}));
        // The second argument is the database text and the fourth the native code. The driver text
        // appears in none of the expected messages.
        const QSqlError e("driver text", "UNIQUE constraint failed: M.ID", QSqlError::StatementError, "2067");
        QCOMPARE(ExceptionMessages(EDBEngineError(e)), (QList<TExceptionMessage>{{TMessageKind::Warning, KeyMessage}}));
        const QSqlError other("driver text", "disk I/O error", QSqlError::StatementError, "10");
        // The full form of the box: 10 is the native code passed in, 2 equals the value of
        // QSqlError::StatementError, then come the tab, the database text and the closing carriage
        // return.
        QCOMPARE(ExceptionMessages(EDBEngineError(other)),
                 (QList<TExceptionMessage>{{TMessageKind::Warning, GenericMessage},
                                           {TMessageKind::Error, "EDBEngineError:ErrorCode: (10,2)\tdisk I/O error\r"}}));
    }

    // ---- conversion and other errors --------------------------------------

    void otherErrors_data()
    {
        QTest::addColumn<QString>("separator");
        // Encodes what to throw as "kind:text". The part before the first colon picks the branch
        // in otherErrors and the rest becomes the exception text; "format" and "abort" need no
        // text.
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("errorBox");
        QTest::newRow("date") << "-" << "date:'2021-02-30' is not a valid date" << "请按格式YYYY-MM-DD 输入日期" << "";
        QTest::newRow("date with slash") << "/" << "date:'13/13/2021' is not a valid date"
                                         << "请按格式YYYY/MM/DD 输入日期" << "";
        QTest::newRow("format") << "-" << "format" << "指定的格式与参数类型不匹配!" << "";
        QTest::newRow("other conversion") << "-" << "convert:'x1' is not a valid integer value"
                                          << "'x1' is not a valid integer value" << "";
        QTest::newRow("field missing") << "-" << "database:Field 'NAME' not found" << ""
                                       << "EDatabaseError:Field 'NAME' not found";
        QTest::newRow("range") << "-" << "range:Range check error" << "" << "ERangeError:Range check error";
        QTest::newRow("plain") << "-" << "plain:Cannot open file" << "" << "Exception:Cannot open file";
        QTest::newRow("standard") << "-" << "std:bad row count" << "" << "std::runtime_error:bad row count";
        // With both expectations empty, the message list itself must be empty.
        QTest::newRow("silent abort") << "-" << "abort" << "" << "";
    }

    void otherErrors()
    {
        QFETCH(QString, separator);
        QFETCH(QString, thrown);
        QFETCH(QString, warning);
        QFETCH(QString, errorBox);
        DateSeparator = separator;
        const QString kind = thrown.section(':', 0, 0);
        // Takes everything after the first colon, so a text may contain further colons.
        // "range:Range check error" gives "range" and "Range check error".
        const QString text = thrown.section(':', 1);
        QList<TExceptionMessage> messages;
        try {
            // Both kinds throw the same class, so the message text alone decides whether the user
            // gets the date hint or the text as it stands.
            if (kind == "date" || kind == "convert")
                throw EConvertError(text);
            if (kind == "format")
                Format("%d", {QString("x")});
            if (kind == "database")
                throw EDatabaseError(text);
            if (kind == "range")
                throw ERangeError(text);
            if (kind == "plain")
                throw Exception(text);
            if (kind == "std")
                throw std::runtime_error(text.toStdString());
            if (kind == "abort")
                Abort();
            // Reached when no branch threw, for example after a misspelt kind in the data. QFAIL
            // returns from the function and is not caught below.
            QFAIL("nothing thrown");
        } catch (const std::exception& e) {
            messages = ExceptionMessages(e);
        }
        QList<TExceptionMessage> expected;
        if (!warning.isEmpty())
            expected << TExceptionMessage{TMessageKind::Warning, warning};
        if (!errorBox.isEmpty())
            expected << TExceptionMessage{TMessageKind::Error, errorBox};
        QCOMPARE(messages, expected);
    }

    // A fixed message suppresses the error box of that exception only.
    void friendlyFlagEndsWithItsException()
    {
        TMessageRecorder rec;
        ShowExceptionMessage(nullptr, EConvertError("'1' is not a valid date"));
        // The first exception had a friendly text and no error box. The second must still get its
        // box, so nothing may carry over from one call to the next.
        ShowExceptionMessage(nullptr, Exception("second"));
        QCOMPARE(rec.Texts(), (QStringList{"请按格式YYYY-MM-DD 输入日期", "Exception:second"}));
        QCOMPARE(rec.Messages[1].kind, TMessageKind::Error);
    }

    // ---- the application's handler ---------------------------------------

    void slotExceptionReachesHandler()
    {
        // The test is meaningful under this application class alone, which is why main creates it
        // in place of a plain QApplication.
        QVERIFY(qobject_cast<TQXApplication*>(qApp));
        TMessageRecorder rec;
        QWidget window;
        auto* failing = new QPushButton("fail", &window);
        auto* aborting = new QPushButton("abort", &window);
        aborting->move(0, 40);
        auto* working = new QPushButton("work", &window);
        working->move(0, 80);
        int failures = 0, worked = 0;
        connect(failing, &QPushButton::clicked, [&] {
            // Counted before the throw, so the final value of 2 shows that the slot ran on both
            // clicks.
            ++failures;
            throw EDBEngineError(QSqlError("", "UNIQUE constraint failed: M.ID", QSqlError::StatementError, "2067"));
        });
        connect(aborting, &QPushButton::clicked, [] { Abort(); });
        connect(working, &QPushButton::clicked, [&] { ++worked; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(rec.Texts(), QStringList{KeyMessage});
        QTest::mouseClick(aborting, Qt::LeftButton);
        QCOMPARE(rec.Messages.size(), 1); // the silent abort shows nothing
        // Clicking the same button again shows that the exception did not leave it stuck, and the
        // working button shows that other widgets still respond.
        QTest::mouseClick(failing, Qt::LeftButton);
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(failures, 2);
        QCOMPARE(worked, 1);
        QCOMPARE(rec.Texts(), (QStringList{KeyMessage, KeyMessage}));

        // A queued call (timer) too; the event loop keeps running.
        bool after = false;
        QTimer::singleShot(0, [] { throw std::runtime_error("timer"); });
        // Set after the throwing timer and due later, so it can fire only if the event loop
        // survived the exception.
        QTimer::singleShot(5, [&] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(rec.LastText(), QString("std::runtime_error:timer"));
    }

    // An exception inside a modal window's own loop leaves the window open and working.
    void exceptionInsideModalLoop()
    {
        TMessageRecorder rec;
        QDialog dialog;
        auto* button = new QPushButton("x", &dialog);
        connect(button, &QPushButton::clicked, [] { throw EConvertError("'x' is not a valid date"); });
        bool stillOpen = false;
        // exec() blocks, so the click is queued beforehand and runs inside the dialog's own loop.
        // Visibility is noted before accept(), which would hide the dialog.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            stillOpen = dialog.isVisible();
            dialog.accept();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(stillOpen);
        QCOMPARE(rec.Texts(), QStringList{"请按格式YYYY-MM-DD 输入日期"});
    }

    // ---- the message list window -------------------------------------------

    void messageListNotShownWhenEmpty()
    {
        TErrorMsgForm form;
        bool sawModal = false;
        QTimer::singleShot(0, [&] {
            sawModal = QApplication::activeModalWidget() != nullptr;
            // If a window did open, closing it here ends its loop, so the test fails instead of
            // hanging.
            if (auto* w = QApplication::activeModalWidget())
                w->close();
        });
        QVERIFY(!form.ShowModalIfAny());
        // ShowModalIfAny returned without a window, so the timer may still be pending. The wait
        // lets it run while the captured variables exist and before sawModal is checked.
        QTest::qWait(20);
        QVERIFY(!sawModal);
        QCOMPARE(form.LineCount(), 0);
    }

    void messageListShownWithLines()
    {
        TErrorMsgForm form;
        QCOMPARE(form.windowTitle(), QString("信息显示窗口"));
        form.AddLine("第3行：档案号不能为空");
        // An empty line counts as a line: LineCount is 3 and the text shows a blank row between
        // the other two.
        form.AddLine("");
        form.AddLine("row 5: 'x'");
        QCOMPARE(form.LineCount(), 3);
        QString shownText;
        bool readOnly = false;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TErrorMsgForm*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            shownText = shown->Memo1->toPlainText();
            readOnly = shown->Memo1->isReadOnly();
            QTest::mouseClick(shown->Button_Close, Qt::LeftButton);
        });
        QVERIFY(form.ShowModalIfAny());
        QCOMPARE(shownText, QString("第3行：档案号不能为空\n\nrow 5: 'x'"));
        QVERIFY(readOnly);
    }

    void messageListSavesItsLines()
    {
        QTemporaryDir dir;
        TErrorMsgForm form;
        form.AddLine("第一行");
        form.AddLine("second line");
        form.DefaultFileName = dir.filePath("导入错误.txt");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString startName;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = form.SaveDialog();
            if (!dialog)
                return;
            startName = dialog->selectedFiles().value(0);
            dialog->selectFile(dir.filePath("saved.txt"));
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.Button_Save, Qt::LeftButton);
        QCOMPARE(startName, dir.filePath("导入错误.txt"));
        // Every line ends with a newline, the last one included, and the Chinese text must come
        // back intact when read as UTF-8.
        QCOMPARE(readFile(dir.filePath("saved.txt")), QString("第一行\nsecond line\n"));

        // Cancelled: nothing is written.
        QTimer::singleShot(0, [&] {
            if (QFileDialog* dialog = form.SaveDialog()) {
                dialog->selectFile(dir.filePath("cancelled.txt"));
                dialog->reject();
            }
        });
        QTest::mouseClick(form.Button_Save, Qt::LeftButton);
        QVERIFY(!QFile::exists(dir.filePath("cancelled.txt")));

        // A file that cannot be written is reported by the handler, not lost silently.
        TMessageRecorder rec;
        QTimer::singleShot(0, [&] {
            if (QFileDialog* dialog = form.SaveDialog()) {
                dialog->selectFile(dir.filePath("no/such/folder/x.txt"));
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        QTest::mouseClick(form.Button_Save, Qt::LeftButton);
        QCOMPARE(rec.Messages.size(), 1);
        QVERIFY2(rec.LastText().startsWith("Exception:Cannot create file"), qPrintable(rec.LastText()));
    }

    // ---- the progress window -----------------------------------------------

    void progressStartTwice()
    {
        TQXThread thread;
        thread.SetCaption("正在读取数据，请稍候.....");
        thread.SetKind(crDelete);
        QVERIFY(!thread.Active());
        thread.Start();
        QVERIFY(thread.Active());
        QVERIFY(thread.Form()->isVisible());
        QCOMPARE(thread.Form()->windowTitle(), QString("正在读取数据，请稍候....."));
        QVERIFY(thread.Form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(thread.Form()->Animate1->Kind(), crDelete);
        QVERIFY(thread.Form()->Animate1->IsPlaying());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        thread.SetCaption("second");
        // Starting while active must change nothing: the window keeps its first title, and no
        // second wait cursor may be pushed. Qt stacks override cursors, so a second one would
        // remain after the single Stop below.
        thread.Start();
        QCOMPARE(thread.Form()->windowTitle(), QString("正在读取数据，请稍候....."));
        thread.Stop();
        QVERIFY(!thread.Active());
        QVERIFY(!thread.Form()->isVisible());
        QVERIFY(!thread.Form()->Animate1->IsPlaying());
        QVERIFY2(!QApplication::overrideCursor(), "the hourglass outlived the window");
        thread.Stop(); // not up: harmless
        QVERIFY(!QApplication::overrideCursor());
    }

    void progressStopSeenByLoop()
    {
        TQXThread thread;
        thread.ShowStopButton = true;
        thread.SetProgressBar1(true);
        thread.Start();
        QVERIFY(!thread.IsStopped());
        thread.SetMax(100000);
        // The loop below does not return to the event loop, so this click arrives only if the
        // calls on thread process events themselves. The limit of 100000 keeps a failure from
        // looping forever.
        QTimer::singleShot(0, [&] { QTest::mouseClick(thread.Form()->button_close, Qt::LeftButton); });
        int i = 0;
        for (; i < 100000; ++i) {
            thread.SetPosition(i);
            if (thread.IsStopped())
                break;
        }
        QVERIFY2(i < 100000, "the loop never saw the stop button");
        // The loop breaks after SetPosition(i) and before the next increment, so the bar must show
        // exactly i.
        QCOMPARE(thread.Form()->ProgressBar1->value(), i);
        thread.Stop();

        // A new run starts unstopped.
        thread.Start();
        QVERIFY(!thread.IsStopped());
        thread.Stop();
    }

    // While the loop runs, clicks meant for other windows are dropped.
    void progressLoopHoldsOtherWindows()
    {
        QWidget other;
        auto* button = new QPushButton("other", &other);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        TQXThread thread;
        thread.ShowStopButton = true;
        thread.Start();
        bool fired = false;
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            fired = true;
        });
        // qSleep does not process events, so the timer can fire only from within SetPosition. The
        // bound ends the loop after roughly two seconds or more if it does not.
        for (int i = 0; i < 2000 && !fired; ++i) {
            thread.SetPosition(i);
            QTest::qSleep(1);
        }
        thread.Stop();
        // Without this check, zero clicks could simply mean that the click was not sent. The same
        // click after Stop is then counted, which ties the dropping to the active progress window.
        QVERIFY(fired);
        QCOMPARE(clicks, 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void progressWindowLayout()
    {
        TQXThread thread;
        QCOMPARE(thread.ProgressBar2(), false);
        thread.SetProgressBar2(true);
        QCOMPARE(thread.ProgressBar2(), true);
        QCOMPARE(thread.ProgressBar1(), false);
        QCOMPARE(thread.ProgressBar3(), false);

        thread.Start();
        TThreadForm* form = thread.Form();
        QVERIFY(form->ProgressBar2->isVisible());
        QVERIFY(!form->ProgressBar1->isVisible());
        // The stop button exists but lies outside the short window.
        QVERIFY(form->button_close->geometry().top() >= form->height());
        thread.Stop();
        // The setting is changed between runs and must show at the next Start. The form pointer
        // from the first run stays in use, so the window has to be the same object.
        thread.ShowStopButton = true;
        thread.Start();
        QVERIFY(form->rect().contains(form->button_close->geometry()));
        thread.SetMax(50);
        QCOMPARE(form->ProgressBar1->maximum(), 50);
        QCOMPARE(form->ProgressBar1->value(), 0);
        thread.SetPosition(20);
        thread.SetMax(10);
        // 20 lies beyond the new maximum of 10, and the bar is expected to start over at 0, not to
        // be cut to 10.
        QCOMPARE(form->ProgressBar1->value(), 0);
        thread.Stop();
    }
};

// The application object comes first because the tests create widgets. The arguments also go to Qt
// Test, which allows single tests to be chosen, and its result becomes the exit code, zero when
// all passed.
int main(int argc, char** argv)
{
    TQXApplication app(argc, argv);
    TestErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_errors.moc"
