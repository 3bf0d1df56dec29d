// The two find dialogs, driven offscreen through their keys and buttons.
#include "FindFormDialogUnit.h"
#include "FindSimpleDialogUnit.h"
#include "MessageRecorder.h"
#include "QXFileUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QDate>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs the steps once the modal form is up; a form the steps left open is closed.
void whenShown(QDialog* form, std::function<void()> steps)
{
    // The form owns the timer, so a form destroyed early takes the timer with it. The lambda
    // copies steps, because whenShown returns before they run. What the steps capture by reference
    // must live until Execute returns.
    auto* timer = new QTimer(form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, steps] {
        // whenShown is called before Execute, so ticks that come before the form is visible do
        // nothing and the timer tries again 5 ms later.
        if (!form->isVisible())
            return;
        // Stopped before the steps run: if they enter a nested event loop, a timer still ticking
        // would start them a second time. deleteLater is used because this code runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        steps();
        // A failed QVERIFY or QCOMPARE in the steps returns only from their lambda, so control
        // still gets here. Without the reject, Execute would keep waiting on an open form.
        if (form->isVisible())
            form->reject();
    });
    timer->start();
}

void key(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }

// Chinese text arrives as an input method's commit, as from a real input method.
void commit(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Picks a field the way the keyboard does: Up and Down until it is current, so the change runs.
void chooseField(TQXFindFormBase* f, const QString& caption)
{
    // Sends real key presses instead of setting the index, so the box reacts as it does to a user.
    // The caption is the text shown in the box, which can differ from the definition's Caption.
    QComboBox* box = f->ComboBox1;
    box->setFocus();
    const int target = box->findText(caption);
    // A missing caption gives -1, and the last loop would then press Up at index 0 without end.
    // The check returns only from this helper; the caller's steps go on with the old field.
    QVERIFY2(target >= 0, qPrintable(caption));
    // A field that is already current is left by one step first, so that coming back to it is a
    // change. With target 0 the key is Down to 1 and the second loop returns to 0; with target 3
    // it is Up to 2 and the first loop returns to 3.
    if (box->currentIndex() == target)
        key(box, target == 0 ? Qt::Key_Down : Qt::Key_Up);
    // Also covers the empty box: from index -1 the first Down reaches entry 0. At most one of the
    // two loops has work to do.
    while (box->currentIndex() < target)
        key(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        key(box, Qt::Key_Up);
}

void chooseRelation(TQXFindFormBase* f, const QString& caption)
{
    // Sets the index directly, without keys. A caption the relation box does not hold gives -1,
    // which clears the selection instead of failing here, so the field has to be chosen first.
    f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(caption));
}

void press(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

void selectLine(QListWidget* list, int row)
{
    // The item's rectangle is in viewport coordinates, and the list takes its mouse events through
    // the viewport, so the click goes there. The row must exist.
    QListWidgetItem* item = list->item(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QStringList lines(const TQXFindForm* f)
{
    // Lines come back in list order with their leading blank, which the expected strings therefore
    // carry too. The form outlives Execute, so this also works after the dialog has closed.
    QStringList out;
    for (int i = 0; i < f->ListBox1->count(); ++i)
        out << f->ListBox1->item(i)->text();
    return out;
}

TFieldsData def(const QString& field, const QString& caption, const QString& kind, const QString& code,
                const QString& findCaption = {})
{
    // The meaning of findCaption depends on the code: for "Y" it is the caption shown in the field
    // box, for "B" the choices separated by semicolons, and for "ES" and "DS" it holds a column
    // name while the box still shows the plain caption.
    TFieldsData d;
    d.FieldName = field;
    d.Caption = caption;
    d.Kind = kind;
    d.FindType = code;
    d.FindCaption = findCaption;
    return d;
}

// The columns of an archive list as the windows define them.
TFieldsDataArray archiveFields()
{
    // The order matters to tests that preselect by number: FieldIndex 1 is 档案名称 and FieldIndex 3
    // is 页数. New columns belong at the end, and the expected list in
    // fieldBoxOffersDefinitionsWithFindCodes has to follow.
    TFieldsDataArray a;
    a.Append(def("ARCHIVE_ID", "档案编号", "C", "T"));
    a.Append(def("ARCHIVE_NAME", "档案名称", "C", "T"));
    a.Append(def("TEXT_FIELD1", "密级", "C", "B", "秘密;机密"));
    a.Append(def("NUMBER_FIELD1", "页数", "N", "T"));
    a.Append(def("DATE_FIELD1", "档案日期", "D", "D"));
    // The same column as the entry above, offered a second time by year and month. It appears as
    // 归档年月, not as 日期.
    a.Append(def("DATE_FIELD1", "日期", "D", "Y", "归档年月"));
    a.Append(def("TEXT_FIELD2", "存放位置", "C", "BS"));
    a.Append(def("RETURN_DATE", "状态", "C", "BF"));
    a.Append(def("ARCHIVE_TYPE_NAME", "类别", "C", "ES", "ARCHIVE_TYPE_ID"));
    // The Sub members describe a lookup in another table: the picked name is matched against
    // SubKey there, and SubColumn is what the sub-select returns. simpleSubSelectLike shows the
    // finished SQL.
    TFieldsData ds = def("ARCHIVE_TYPE_NAME", "类别名称", "C", "DS", "ARCHIVE_TYPE_ID");
    ds.SubTable = "QX_ARCHIVE_TYPE_TABLE";
    ds.SubColumn = "ARCHIVE_TYPE_ID";
    ds.SubKey = "ARCHIVE_TYPE_NAME";
    a.Append(ds);
    a.Append(def("CREATE_NAME", "建档人员", "C", "")); // not offered
    return a;
}

// Adds a typed condition: field, relation, text, then "增加".
void addTyped(TQXFindForm* f, const QString& caption, const QString& relation, const QString& text)
{
    // The field comes first because changing it resets the relations and swaps the input widgets.
    // This helper only suits fields whose value goes into TextEdit, and from the second condition
    // on a connector button must be pressed before the call.
    chooseField(f, caption);
    chooseRelation(f, relation);
    f->TextEdit->setFocus();
    // Typed key by key, so the text box cleans the text after each character. Text with inner
    // blanks has to go through commit() instead, or the blanks are lost.
    QTest::keyClicks(f->TextEdit, text);
    press(f->DownButton);
}

} // namespace

// Each test builds its own dialog, gives it column definitions, arms its steps with whenShown and
// then calls Execute, which runs the steps and returns once the form closes. Execute yields true
// for a confirmed search and false for a cancelled one. Tests that expect a refusal create a
// TMessageRecorder before the dialog and compare the message texts afterwards.
class TestFindDialogs : public QObject {
    Q_OBJECT

private slots:
    void fieldBoxOffersDefinitionsWithFindCodes()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QStringList shown, relations;
        whenShown(d.Form(), [&] {
            for (int i = 0; i < d.Form()->ComboBox1->count(); ++i)
                shown << d.Form()->ComboBox1->itemText(i);
            for (int i = 0; i < d.Form()->ComboBox2->count(); ++i)
                relations << d.Form()->ComboBox2->itemText(i);
            // With no FieldIndex set, nothing is preselected and the keyboard starts in the field
            // box.
            QCOMPARE(d.Form()->ComboBox1->currentIndex(), -1);
            QCOMPARE(d.Form()->focusWidget(), d.Form()->ComboBox1);
        });
        d.Execute();
        // Ten of the eleven definitions appear, in their own order; 建档人员 has an empty find code
        // and is left out.
        QCOMPARE(shown, (QStringList{"档案编号", "档案名称", "密级", "页数", "档案日期", "归档年月", "存放位置", "状态",
                                     "类别", "类别名称"}));
        // The full set of five relations is offered while no field is chosen. Choosing a date or
        // number field takes 相似 away.
        QCOMPARE(relations, (QStringList{"相似", "等于", "不等于", "小于等于", "大于等于"}));
    }

    void captionAndAllDataButton()
    {
        TFindFormDialog d;
        d.Caption = "档案";
        d.SetFieldsData(archiveFields());
        // Starts as true, so the check below also fails if the steps never run.
        bool visible = true;
        QString title;
        whenShown(d.Form(), [&] {
            visible = d.Form()->AllDataButton->isVisible();
            title = d.Form()->windowTitle();
        });
        // The steps press nothing, so whenShown rejects the form and Execute reports false.
        QVERIFY(!d.Execute());
        QVERIFY(!visible);
        // The window title is Caption followed by 查找窗口.
        QCOMPARE(title, QStringLiteral("档案查找窗口"));

        // A non-empty AllDataSQL is what makes the button appear at the next showing of the same
        // dialog.
        d.AllDataSQL = "QX_ARCHIVE_MASTER_TABLE";
        whenShown(d.Form(), [&] {
            addTyped(d.Form(), "档案编号", "等于", "A1");
            QVERIFY(d.Form()->AllDataButton->isVisible());
            press(d.Form()->AllDataButton);
        });
        QVERIFY(d.Execute());
        QVERIFY(d.IsAllData());
        // Asking for all data drops the condition added just before. The single-condition dialog
        // behaves differently, see simpleAllDataKeepsTheCondition.
        QVERIFY(d.GetConditions().isEmpty());
        // Preset to a non-empty value, so a GetConditionText that left its argument untouched
        // would be noticed.
        QString text = "x";
        d.GetConditionText(text);
        QCOMPARE(text, QString());
    }

    void secondConditionNeedsConnector()
    {
        TMessageRecorder rec;
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            // OK becomes available with the first condition in the list.
            QVERIFY(!f->SureButton->isEnabled());
            addTyped(f, "档案编号", "等于", "A1");
            QVERIFY(f->SureButton->isEnabled());
            // No connector was chosen, so this add is refused: one message, the list stays at one
            // line, and the focus goes to AndButton, where the missing choice can be made.
            addTyped(f, "档案名称", "相似", "x");
            QCOMPARE(rec.Texts(), QStringList{"必须有一个查找逻辑"});
            QCOMPARE(f->ListBox1->count(), 1);
            QCOMPARE(f->focusWidget(), f->AndButton);
        });
        d.Execute();
        // The form was rejected, not confirmed, yet the condition already in the list can still be
        // read.
        QCOMPARE(d.GetConditions().size(), 1);
    }

    void okWithoutConditionsStays()
    {
        TMessageRecorder rec;
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        bool stillOpen = false;
        whenShown(d.Form(), [&] {
            key(d.Form()->TextEdit, Qt::Key_F3); // F3 presses OK although the button is disabled
            stillOpen = d.Form()->isVisible();
            // After the refusal the focus is in the field box, where building a condition begins.
            // F12 then cancels the form, so Execute returns false.
            QCOMPARE(d.Form()->focusWidget(), d.Form()->ComboBox1);
            key(d.Form()->ComboBox1, Qt::Key_F12);
        });
        QVERIFY(!d.Execute());
        QVERIFY(stillOpen);
        QCOMPARE(rec.Texts(), QStringList{"没有查找表达式"});
    }

    // A, B (and), C (or); A removed: the rest still reads and runs as one condition.
    void removeFirstThenConfirm_data() { QxTest::AddBackendRows(); }
    void removeFirstThenConfirm()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        QSqlQuery ins(QSqlDatabase::database(QXDatabaseName));
        ins.prepare("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                    "ARCHIVE_NAME, TEXT_FIELD1) VALUES (?, '001', ?, ?, ?)");
        // The names carry " or " and quotes as plain data, to show that values stay apart from the
        // SQL. The final search is 密级 = 机密 or 档案编号 = A5: A2 and A3 match by the first part, A5
        // only by its number, A1 and A4 not at all.
        const QList<QStringList> rows{{"A1", "x or y", "秘密"}, {"A2", "甲", "机密"}, {"A3", "x", "机密"},
                                      {"A4", "乙", "秘密"}, {"A5", "x' or '1'='1", "绝密"}};
        for (const QStringList& r : rows) {
            // Values are bound by position, in the order of the column list with '001' as a
            // literal. After exec() binding starts again at the first placeholder, so one prepare
            // serves all rows.
            ins.addBindValue("R" + r[0]);
            ins.addBindValue(r[0]);
            ins.addBindValue(r[1]);
            ins.addBindValue(r[2]);
            QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
        }

        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QStringList afterRemoval;
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            addTyped(f, "档案名称", "相似", "x");
            // The connector is chosen before the condition it introduces; Space presses the
            // focused button.
            key(f->AndButton, Qt::Key_Space);
            chooseField(f, "密级");
            chooseRelation(f, "等于");
            f->ComboBox3->setFocus();
            // The choice box is editable, so the value goes into its line edit instead of being
            // picked from the list.
            commit(f->ComboBox3->lineEdit(), "机密");
            press(f->DownButton);
            key(f->OrButton, Qt::Key_Space);
            addTyped(f, "档案编号", "等于", "A5");
            // The first line has no connector; each later line begins with its own.
            QCOMPARE(lines(f), (QStringList{" 档案名称 相似 x", " 并且 密级 等于 机密", " 或着 档案编号 等于 A5"}));
            // Removing needs a selected line: the button is off before the selection and off again
            // once the line is gone.
            QVERIFY(!f->ClearButton->isEnabled());
            selectLine(f->ListBox1, 0);
            QVERIFY(f->ClearButton->isEnabled());
            press(f->ClearButton);
            QVERIFY(!f->ClearButton->isEnabled());
            afterRemoval = lines(f);
            key(f->ListBox1, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        // 密级 has moved to the first place and lost its 并且, while the line after it keeps 或着.
        QCOMPARE(afterRemoval, (QStringList{" 密级 等于 机密", " 或着 档案编号 等于 A5"}));
        QString text;
        d.GetConditionText(text);
        // The lines are joined without a separator; the leading blank of each one keeps them
        // apart.
        QCOMPARE(text, QStringLiteral(" 密级 等于 机密 或着 档案编号 等于 A5"));
        const QList<TSqlFragment> fragments = d.GetConditions();
        QCOMPARE(fragments.size(), 2);
        // The SQL has to follow the lines: a leading " and " on the first fragment would make the
        // WHERE clause invalid, while the second still needs its " or ".
        QVERIFY(!fragments[0].Sql.startsWith(" and "));
        QVERIFY(fragments[1].Sql.startsWith(" or "));

        auto found = [&](const QList<TSqlFragment>& p) {
            // Combines the fragments into one condition and adds a fixed filter, the way a window
            // would. where.Values follows the order of the placeholders, so the loop below can
            // bind them one after another.
            const TSqlFragment where = JoinFindConditions(p).And(TSqlFragment("ARCHIVE_TYPE_ID = ?", {"001"}));
            QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
            q.prepare("SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE " + where.Sql);
            for (const QVariant& v : where.Values)
                q.addBindValue(v);
            QStringList out;
            // A failed query returns the database's message as its only entry, so the comparison
            // shows the reason instead of an empty list.
            if (!q.exec())
                return QStringList{q.lastError().text()};
            while (q.next())
                out << q.value(0).toString();
            // The SELECT has no ORDER BY, so the order of the rows is up to the database.
            out.sort();
            return out;
        };
        QCOMPARE(found(fragments), (QStringList{"A2", "A3", "A5"}));

        // Opening again shows the same lines; OK without changes gives the same fragments.
        QStringList reopened;
        whenShown(d.Form(), [&] {
            reopened = lines(d.Form());
            key(d.Form()->ComboBox1, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        QCOMPARE(reopened, afterRemoval);
        // Confirming twice must not strip or add anything: the first fragment has no connector
        // left to lose, and the second keeps its own.
        QCOMPARE(d.GetConditions(), fragments);
    }

    // A first fragment whose value holds " or " still loses its leading " and " on OK.
    void firstConditionLosesConnector()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            addTyped(f, "档案编号", "等于", "A1");
            key(f->AndButton, Qt::Key_Space);
            chooseField(f, "档案名称");
            chooseRelation(f, "等于");
            // Committed in one change on purpose. Typed key by key, each blank would be trailing
            // for a moment and be removed, and the value would end up without its " or ".
            commit(f->TextEdit, "a or b");
            press(f->DownButton);
            selectLine(f->ListBox1, 0);
            press(f->ClearButton);
            press(f->SureButton);
        });
        QVERIFY(d.Execute());
        const QList<TSqlFragment> p = d.GetConditions();
        QCOMPARE(p.size(), 1);
        // The whole SQL is compared, so any remainder of the connector would show. The " or " is
        // found only in the bound value.
        QCOMPARE(p[0].Sql, QStringLiteral("ARCHIVE_NAME = ?"));
        QCOMPARE(p[0].Values, QVariantList{"a or b"});
    }

    void f12LeavesTheLists()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            addTyped(d.Form(), "档案编号", "等于", "A1");
            // Cancelling makes Execute return false but does not undo the add: the line and its
            // condition both stay.
            key(d.Form()->TextEdit, Qt::Key_F12);
        });
        QVERIFY(!d.Execute());
        QCOMPARE(lines(d.Form()), QStringList{" 档案编号 等于 A1"});
        QCOMPARE(d.GetConditions().size(), 1);
        // New column definitions empty the dialog.
        d.SetFieldsData(archiveFields());
        QCOMPARE(d.Form()->ListBox1->count(), 0);
        QVERIFY(d.GetConditions().isEmpty());
    }

    void fieldIndexIsLostOnRefill()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        // Both numbers count from 0: field 1 is 档案名称, relation 2 is the third entry, 不等于.
        d.FieldIndex = 1;
        d.ConnectionIndex = 2;
        QString field, relation;
        whenShown(d.Form(), [&] {
            field = d.Form()->ComboBox1->currentText();
            relation = d.Form()->ComboBox2->currentText();
        });
        d.Execute();
        // The first showing after SetFieldsData fills the boxes again, and the preselection is
        // lost with the old entries.
        QCOMPARE(field, QString());
        QCOMPARE(relation, QString());
        // Nothing is set in between. This time the boxes are not refilled, so the same two numbers
        // take effect.
        whenShown(d.Form(), [&] {
            field = d.Form()->ComboBox1->currentText();
            relation = d.Form()->ComboBox2->currentText();
        });
        d.Execute();
        QCOMPARE(field, QStringLiteral("档案名称"));
        QCOMPARE(relation, QStringLiteral("不等于"));
    }

    void fieldChangeSetsUpInputs()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "归档年月");
            // A year and month field replaces the single value input with its own pair of edits,
            // and 相似 is not offered for it.
            QVERIFY(f->YearEdit->isVisible() && f->MonthEdit->isVisible() && f->YearLabel->isVisible());
            QVERIFY(!f->ValueLabel->isVisible() && !f->TextEdit->isVisible());
            QCOMPARE(f->ComboBox2->findText("相似"), -1);

            chooseField(f, "页数");
            QVERIFY(f->TextEdit->isVisible() && f->ValueLabel->isVisible() && !f->YearEdit->isVisible());
            // A numeric column switches the shared text box to number entry; 档案名称 further down
            // switches it back to etString.
            QCOMPARE(f->TextEdit->EditType(), etFloat);
            QCOMPARE(f->ComboBox2->findText("相似"), -1);

            // Moves the relation away from 等于 first, so the check below proves that 存放位置 forces it
            // back and locks it.
            chooseRelation(f, "大于等于");
            chooseField(f, "存放位置");
            QVERIFY(f->DateEdit->isVisible());
            QVERIFY(!f->ComboBox2->isEnabled());
            QCOMPARE(f->ComboBox2->currentText(), QStringLiteral("等于"));
            // For code "BS" the picker field cannot be typed into, and blue marks both the text
            // and its label. Code "ES" below allows typing and uses red.
            QVERIFY(f->DateEdit->ReadOnly());
            QCOMPARE(f->DateEdit->palette().color(QPalette::Text), QColor(Qt::blue));
            QCOMPARE(f->ValueLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));

            chooseField(f, "类别");
            QVERIFY(!f->DateEdit->ReadOnly());
            QCOMPARE(f->DateEdit->palette().color(QPalette::Text), QColor(Qt::red));

            chooseField(f, "档案名称");
            // Going back to a plain text field has to undo everything the earlier fields set: 相似
            // is first again, the relation box is enabled and the red is gone.
            QCOMPARE(f->ComboBox2->itemText(0), QStringLiteral("相似"));
            QVERIFY(f->ComboBox2->isEnabled());
            QCOMPARE(f->TextEdit->EditType(), etString);
            QVERIFY(f->DateEdit->palette().color(QPalette::Text) != QColor(Qt::red));

            chooseField(f, "密级");
            QVERIFY(f->ComboBox3->isVisible());
            QCOMPARE(f->ComboBox3->count(), 2);
            // Both choices from "秘密;机密" are listed, but none is preselected.
            QCOMPARE(f->ComboBox3->currentText(), QString());
        });
        d.Execute();
    }

    void enterMovesOn()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QList<QWidget*> visited;
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "档案名称");
            // Return walks from the field to the relation and on to the input for that field. It
            // must not trigger OK, hence the check that the form is still open.
            key(f->ComboBox1, Qt::Key_Return);
            visited << f->focusWidget();
            key(f->ComboBox2, Qt::Key_Return);
            visited << f->focusWidget();
            QVERIFY(d.Form()->isVisible());
        });
        d.Execute();
        QCOMPARE(visited, (QList<QWidget*>{d.Form()->ComboBox2, d.Form()->TextEdit}));
    }

    void typedTextIsCleaned()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QStringList shown;
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "档案名称");
            f->TextEdit->setFocus();
            // One change each, as a paste or an input method's commit makes it.
            commit(f->TextEdit, "a;b");
            shown << f->TextEdit->text();
            // Each sample starts from an empty box; otherwise the next commit would join the text
            // left over.
            f->TextEdit->clear();
            commit(f->TextEdit, "x?y");
            shown << f->TextEdit->text();
            f->TextEdit->clear();
            commit(f->TextEdit, "前；后");
            shown << f->TextEdit->text();
        });
        d.Execute();
        // A semicolon drops itself and what stands before it, so "a;b" leaves "b", and the
        // full-width one does the same. A question mark drops itself and what follows, so "x?y"
        // leaves "x".
        QCOMPARE(shown, (QStringList{"b", "x", "后"}));
    }

    // Every keystroke is a change: a trailing blank goes at once, a "?" cuts what came before it.
    void cleanupRunsOnEveryKeystroke()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QStringList shown;
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "档案名称");
            f->TextEdit->setFocus();
            // "a" stays, "a " is cut back to "a", then "b" is added, giving "ab".
            QTest::keyClicks(f->TextEdit, "a b");
            shown << f->TextEdit->text();
            f->TextEdit->clear();
            // At "x?" there is nothing after the mark yet, so only the mark goes. The "y" then
            // joins the "x", giving "xy", where a single commit of the same text gives "x".
            QTest::keyClicks(f->TextEdit, "x?y");
            shown << f->TextEdit->text();
        });
        d.Execute();
        QCOMPARE(shown, (QStringList{"ab", "xy"}));
    }

    void datePickerFillsThePickerField()
    {
        TFindFormDialog d;
        d.Color = QColor(Qt::yellow);
        d.SetFieldsData(archiveFields());
        QStringList asked;
        QColor calendar;
        // The picker receives the text now in the field and the dialog's Color. An empty result
        // means cancelled, and the field then keeps its text.
        d.DatePicker = [&](QWidget*, const QString& current, const QColor& colour, const QFont*) {
            asked << current;
            calendar = colour;
            return asked.size() == 1 ? QStringLiteral("2000-08-08") : QString(); // the second is cancelled
        };
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "档案日期");
            chooseRelation(f, "等于");
            f->DateEdit->setFocus();
            // Return opens the picker from the field, just as its button does; ButtonClick below
            // covers the second way.
            key(f->DateEdit, Qt::Key_Return);
            QCOMPARE(f->DateEdit->text(), QStringLiteral("2000-08-08"));
            f->DateEdit->ButtonClick();
            QCOMPARE(f->DateEdit->text(), QStringLiteral("2000-08-08"));
            press(f->DownButton);
            key(f->ListBox1, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        QCOMPARE(asked, (QStringList{"", "2000-08-08"}));
        QCOMPARE(calendar, QColor(Qt::yellow));
        QCOMPARE(lines(d.Form()), QStringList{" 档案日期 等于 2000-08-08"});
        // The list shows the date as text, but the bound value is a QDate.
        QCOMPARE(d.GetConditions()[0].Values, QVariantList{QDate(2000, 8, 8)});
    }

    void cancelledPickAddsNothing()
    {
        TMessageRecorder rec;
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        QStringList calls;
        // The arguments are references: the handler answers by changing them. The log holds what
        // each call was given, before any change.
        d.PopupWindow = [&](QString& value, QString& id, QString& field, TPickedCondition& condition) {
            calls << field + "|" + value + "|" + id + "|" + condition.Condition.Sql;
            if (calls.size() == 1) {
                value = "库房一";
                condition.Condition = TSqlFragment("TEXT_FIELD2 = ?", {QStringLiteral("库房一")});
            }
        };
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "存放位置");
            f->DateEdit->setFocus();
            key(f->DateEdit, Qt::Key_Return);
            QCOMPARE(f->DateEdit->text(), QStringLiteral("库房一"));
            // The second call brings no condition back, and that replaces the earlier one. The
            // text still reads 库房一, but the add is refused because text without a picked condition
            // is not enough.
            key(f->DateEdit, Qt::Key_Return); // cancelled: the text stays, no condition came back
            QCOMPARE(f->DateEdit->text(), QStringLiteral("库房一"));
            press(f->DownButton);
            QCOMPARE(f->ListBox1->count(), 0);
        });
        d.Execute();
        // The second call receives the text already picked, but an empty condition: the first pick
        // is not handed back.
        QCOMPARE(calls, (QStringList{"TEXT_FIELD2|||", "TEXT_FIELD2|库房一||"}));
        QCOMPARE(rec.Texts(), QStringList{"必须从弹出的窗口里选择一个值"});
    }

    void pickedConditionDisablesRelation()
    {
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        d.PopupWindow = [](QString& value, QString&, QString&, TPickedCondition& condition) {
            value = "未归还";
            condition.Condition = TSqlFragment(" (RETURN_DATE IS NULL)");
            // EqualOnly takes effect once a value is picked. It locks the relation box and puts it
            // back to 等于, which is why the line below does not read 不等于.
            condition.EqualOnly = true;
        };
        bool relationEnabled = true;
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "状态");
            QVERIFY(f->ComboBox2->isEnabled());
            chooseRelation(f, "不等于");
            f->DateEdit->ButtonClick();
            press(f->DownButton);
            relationEnabled = f->ComboBox2->isEnabled();
            key(f->ListBox1, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        QVERIFY(!relationEnabled);
        QCOMPARE(lines(d.Form()), QStringList{" 状态 等于 未归还"});
        // The picked SQL is used as it is, with its leading blank and brackets; neither field nor
        // relation is added to it.
        QCOMPARE(d.GetConditions()[0].Sql, QStringLiteral(" (RETURN_DATE IS NULL)"));
    }

    void typedInsteadOfPicked()
    {
        TMessageRecorder rec;
        TFindFormDialog d;
        d.SetFieldsData(archiveFields());
        // Only value and id are set here; for this field no ready-made condition is needed.
        d.PopupWindow = [](QString& value, QString& id, QString&, TPickedCondition&) {
            value = "科技";
            id = "002";
        };
        whenShown(d.Form(), [&] {
            TQXFindForm* f = d.Form();
            chooseField(f, "类别");
            chooseRelation(f, "等于");
            f->DateEdit->setFocus();
            // The same text the popup would deliver, but typed. It is refused because nothing has
            // been picked, whatever the text says.
            commit(f->DateEdit, "科技");
            press(f->DownButton);
            f->DateEdit->ButtonClick();
            // Changes the text after a real pick, so it no longer matches the chosen id. That
            // gives the second message, adds nothing and leaves the focus in the field.
            commit(f->DateEdit, "2");
            press(f->DownButton);
            QCOMPARE(f->focusWidget(), f->DateEdit);
            QCOMPARE(f->ListBox1->count(), 0);
        });
        d.Execute();
        QCOMPARE(rec.Texts(), (QStringList{"必须从弹出的窗口里选择一个值", "选择出来的值不能改变"}));
    }

    void selectSqlFillsTheChoiceBox()
    {
        TFieldsDataArray fields;
        fields.Append(def("TEXT_FIELD3", "经办人", "C", "S"));
        TFindFormDialog d;
        d.SetFieldsData(fields);
        QString asked;
        // Choosing a field with code "S" calls this handler with the column name in value, and the
        // handler fills the box itself.
        d.SelectSQL = [&](QString& value, QComboBox* box) {
            asked = value;
            box->addItems({"张三", "李四"});
        };
        QStringList items;
        whenShown(d.Form(), [&] {
            chooseField(d.Form(), "经办人");
            for (int i = 0; i < d.Form()->ComboBox3->count(); ++i)
                items << d.Form()->ComboBox3->itemText(i);
        });
        d.Execute();
        QCOMPARE(asked, QStringLiteral("TEXT_FIELD3"));
        QCOMPARE(items, (QStringList{"张三", "李四"}));
    }

    // ---- The single-condition dialog ----------------------------------------------

    void simpleNumberHasNoNullRule()
    {
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            TQXFindSimpleForm* f = d.Form();
            chooseField(f, "页数");
            chooseRelation(f, "等于");
            f->TextEdit->setFocus();
            QTest::keyClicks(f->TextEdit, "100");
            // This dialog has no list and no add step: F3 takes the current inputs as the one
            // condition.
            key(f->TextEdit, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        TSqlFragment c;
        d.GetCondition(c);
        // The comparison stands alone, with no extra test for NULL, and the number is bound as a
        // value.
        QCOMPARE(c.Sql, QStringLiteral("NUMBER_FIELD1 = ?"));
        QCOMPARE(c.Values, QVariantList{qlonglong(100)});
    }

    void simpleSubSelectLike()
    {
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        d.PopupWindow = [](QString& value, QString& id, QString&, TPickedCondition&) {
            // This field searches by the name, so 科技 ends up in the pattern; the id "0" appears
            // nowhere in the result.
            value = "科技";
            id = "0";
        };
        whenShown(d.Form(), [&] {
            TQXFindSimpleForm* f = d.Form();
            chooseField(f, "类别名称");
            chooseRelation(f, "相似");
            f->DateEdit->setFocus();
            key(f->DateEdit, Qt::Key_Return);
            press(f->SureButton);
        });
        QVERIFY(d.Execute());
        TSqlFragment c;
        d.GetCondition(c);
        // The trailing blank belongs to the generated SQL and must be kept in the comparison.
        QCOMPARE(c.Sql, QStringLiteral("ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE "
                                       "ARCHIVE_TYPE_NAME LIKE ?) "));
        QCOMPARE(c.Values, QVariantList{"%科技%"});
    }

    void simpleAllDataKeepsTheCondition()
    {
        TFindSimpleFormDialog d;
        d.AllDataSQL = "SELECT * FROM SYS_USER_TABLE";
        d.SetFieldsData(archiveFields());
        whenShown(d.Form(), [&] {
            chooseField(d.Form(), "档案编号");
            chooseRelation(d.Form(), "等于");
            QTest::keyClicks(d.Form()->TextEdit, "A1");
            key(d.Form()->TextEdit, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        QVERIFY(!d.IsAllData());
        // The all-data answer is only a flag here. The condition confirmed in the first round
        // stays readable, so callers have to ask IsAllData before using it.
        whenShown(d.Form(), [&] { press(d.Form()->AllDataButton); });
        QVERIFY(d.Execute());
        QVERIFY(d.IsAllData());
        TSqlFragment c;
        d.GetCondition(c);
        QCOMPARE(c.Sql, QStringLiteral("ARCHIVE_ID = ?"));
        // Cancelling changes nothing either.
        whenShown(d.Form(), [&] { key(d.Form()->ComboBox1, Qt::Key_F12); });
        QVERIFY(!d.Execute());
        d.GetCondition(c);
        QCOMPARE(c.Values, QVariantList{"A1"});
    }

    void simpleRefusalKeepsTheFormOpen()
    {
        TMessageRecorder rec;
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        bool open = false;
        QWidget* focused = nullptr;
        whenShown(d.Form(), [&] {
            chooseField(d.Form(), "档案名称");
            chooseRelation(d.Form(), "相似");
            // F3 with an empty value is refused: the form stays open and the focus moves to the
            // missing input. Execute returns false only because whenShown closes the form
            // afterwards.
            key(d.Form()->ComboBox1, Qt::Key_F3);
            open = d.Form()->isVisible();
            focused = d.Form()->focusWidget();
        });
        QVERIFY(!d.Execute());
        QVERIFY(open);
        QCOMPARE(focused, d.Form()->TextEdit);
        QCOMPARE(rec.Texts(), QStringList{"必须有一个查找的值"});
    }

    void simpleArrowsMoveFocus()
    {
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        QList<QWidget*> visited;
        whenShown(d.Form(), [&] {
            TQXFindSimpleForm* f = d.Form();
            chooseField(f, "档案名称");
            f->TextEdit->setFocus();
            QTest::keyClicks(f->TextEdit, "ab");
            // The cursor stands after "ab", yet Left goes to the relation box instead of moving
            // within the text. Right from there comes back.
            key(f->TextEdit, Qt::Key_Left);
            visited << f->focusWidget();
            key(f->ComboBox2, Qt::Key_Right);
            visited << f->focusWidget();
            key(f->TextEdit, Qt::Key_Return);
            visited << f->focusWidget();
        });
        d.Execute();
        // Checked first, so the index accesses below cannot run past the end if a step stopped
        // early.
        QCOMPARE(visited.size(), 3);
        QCOMPARE(visited[0], d.Form()->ComboBox2);
        QCOMPARE(visited[1], d.Form()->TextEdit);
        // Return has to leave the text box; which widget comes next is left open here.
        QVERIFY(visited[2] != d.Form()->TextEdit);
    }

    void simpleBig5Font()
    {
        TFindSimpleFormDialog d;
        d.Language = BIG5;
        d.SetFieldsData(archiveFields());
        QFont pickerFont;
        d.DatePicker = [&](QWidget*, const QString&, const QColor&, const QFont* font) {
            // The font comes as a pointer that may be null, so it is copied for the checks after
            // Execute.
            if (font)
                pickerFont = *font;
            return QStringLiteral("2001-02-03");
        };
        QFont formFont;
        whenShown(d.Form(), [&] {
            formFont = d.Form()->font();
            chooseField(d.Form(), "档案日期");
            d.Form()->DateEdit->ButtonClick();
        });
        d.Execute();
        // With BIG5 the form and the date picker must get the same font, family and size alike.
        QCOMPARE(formFont.family(), QStringLiteral("新細明體"));
        QCOMPARE(formFont.pointSize(), 11);
        QCOMPARE(pickerFont.family(), QStringLiteral("新細明體"));
        QCOMPARE(pickerFont.pointSize(), 11);
    }

    void simpleCleanupCutsFullWidthQuestionMark()
    {
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        QString shown;
        whenShown(d.Form(), [&] {
            chooseField(d.Form(), "档案名称");
            // One commit, so the mark and the text after it are seen together: both go and 甲
            // remains.
            commit(d.Form()->TextEdit, "甲？乙");
            shown = d.Form()->TextEdit->text();
        });
        d.Execute();
        QCOMPARE(shown, QStringLiteral("甲"));
    }

    void simpleNewFieldsKeepInputs()
    {
        TFindSimpleFormDialog d;
        d.SetFieldsData(archiveFields());
        d.FieldIndex = 3;
        QStringList fields;
        // whenShown serves a single showing, so record has to be called again before each Execute.
        auto record = [&] { whenShown(d.Form(), [&] { fields << d.Form()->ComboBox1->currentText(); }); };
        record();
        d.Execute(); // refilled on showing: the preselection is lost
        record();
        d.Execute(); // an empty field box takes FieldIndex
        whenShown(d.Form(), [&] {
            chooseField(d.Form(), "档案编号");
            chooseRelation(d.Form(), "等于");
            QTest::keyClicks(d.Form()->TextEdit, "A1");
            key(d.Form()->TextEdit, Qt::Key_F3);
        });
        QVERIFY(d.Execute());
        record();
        d.Execute(); // a chosen field stays
        // FieldIndex stays 3 throughout. The first showing loses it, the second takes it and shows
        // 页数, and the third keeps the field chosen by hand instead.
        QCOMPARE(fields, (QStringList{"", "页数", "档案编号"}));
        // New definitions keep the inputs and the condition.
        d.SetFieldsData(archiveFields());
        // Unlike the dialog with the list, which is emptied by new definitions, this one keeps
        // both the typed text and the last condition.
        QCOMPARE(d.Form()->TextEdit->text(), QStringLiteral("A1"));
        TSqlFragment c;
        d.GetCondition(c);
        QCOMPARE(c.Values, QVariantList{"A1"});
    }
};

// Provides main() with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestFindDialogs)
#include "test_finddialogs.moc"
