// The small pick dialogs: results on confirm and cancel, keys, validation.
#include "DateFormUnit.h"
#include "DirOpenFormUnit.h"
#include "FindStatusFormUnit.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "OpenDirDialogUnit.h"
#include "QXNDBGridUnit.h"
#include "SelectFormUnit.h"
#include "SelectItemFormUnit.h"
#include "SelectReportFormUnit.h"
#include "SetStatusFormUnit.h"
#include "TestDatabase.h"
#include "YearFormUnit.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "QXEditUnit.h"
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include "QXColorUnit.h"

// Runs each small dialog the way a user would and checks the result, the messages and the state
// left in the form. For modal runs a handler is registered first, and exec or the pick routine
// then blocks until that handler has closed the window, so values captured in it are compared
// afterwards. A handler must therefore close its window on every path, including the one where a
// warning keeps it open. For the forms run through exec, 1 stands for confirmed and 2 for
// cancelled. The database is used just by the grid pick list tests.
Q_DECLARE_METATYPE(Qt::Key)

class TestPickDialogs : public QObject {
    Q_OBJECT

private slots:
    // The font is set before any dialog is built; selectForm later measures its columns with the
    // grid's font metrics.
    void initTestCase() { ApplyInterfaceFont(); }

    // ---- radio choices ----

    void chooseOne_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("action"); // "pick N", "esc", "close", "closebutton"
        // The result counts from 1, and 0 means that the window was left without a choice.
        QTest::addColumn<int>("expected");
        // The group box height follows the number of items: 89 for two, 113 for three and 129 for
        // four.
        QTest::addColumn<int>("groupHeight");
        QTest::newRow("two, second") << 2 << "pick 2" << 2 << 89;
        QTest::newRow("three, third") << 3 << "pick 3" << 3 << 113;
        QTest::newRow("four, fourth") << 4 << "pick 4" << 4 << 129;
        QTest::newRow("two, close button") << 2 << "closebutton" << 0 << 89;
        QTest::newRow("three, window closed") << 3 << "close" << 0 << 113;
        QTest::newRow("four, window closed") << 4 << "close" << 0 << 129;
        // Esc presses "确定": the first item is chosen on show.
        QTest::newRow("two, esc") << 2 << "esc" << 1 << 89;
        QTest::newRow("four, esc") << 4 << "esc" << 1 << 129;
    }
    void chooseOne()
    {
        QFETCH(int, items);
        QFETCH(QString, action);
        QFETCH(int, expected);
        QFETCH(int, groupHeight);
        QStringList seen;
        int height = 0;
        bool onTop = false;
        QString title;
        WhenModal<TSelectItemForm>([&](TSelectItemForm* form) {
            QVERIFY(form);
            // Everything of interest is copied before the action, because the action ends the
            // dialog.
            seen = form->Items();
            height = form->RadioGroup->height();
            onTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            title = form->windowTitle();
            if (action.startsWith("pick")) {
                // For "pick 3" the text after the first five characters is "3", and taking one off
                // gives item index 2.
                form->Item(action.mid(5).toInt() - 1)->click();
                QTest::mouseClick(form->Button_ok, Qt::LeftButton);
            } else if (action == "esc") {
                QTest::keyClick(form, Qt::Key_Escape);
            } else if (action == "closebutton") {
                // The cast is unchecked, so this action may be used only in rows whose dialog
                // really is a TSelectItemQueryForm. The one row that uses it has two items.
                static_cast<TSelectItemQueryForm*>(form)->Button_Close->click();
            } else {
                form->close();
            }
        });
        // No row expects -1, so a call that was never made cannot pass as a result.
        int result = -1;
        if (items == 2)
            result = ChooseOneOfTwo("甲", "乙", "操作选择");
        else if (items == 3)
            result = ChooseOneOfThree("甲", "乙", "丙", "操作选择");
        else
            result = ChooseOneOfFour("不用", "甲", "乙", "丙", "丁", "操作选择");
        QCOMPARE(result, expected);
        // The four-item call takes an extra first text, "不用", which must not show up among the
        // items.
        QCOMPARE(seen, QStringList({"甲", "乙", "丙", "丁"}).mid(0, items));
        QCOMPARE(height, groupHeight);
        QCOMPARE(title, QString("操作选择"));
        // The two- and three-item windows stay on top of others, the four-item one does not.
        QCOMPARE(onTop, items != 4);
    }

    void chooseWithoutItemWarns()
    {
        TMessageRecorder rec;
        TSelectItemForm form;
        // Shown without exec, so the click returns here and the form can be examined while still
        // open. No item is preselected this way, unlike in the routines above.
        form.show();
        form.Button_ok->click();
        QCOMPARE(rec.Texts(), QStringList{"必须选择一个选项"});
        QVERIFY(form.isVisible());
        QCOMPARE(form.ChosenIndex, 0);
    }

    void sortOrder_data()
    {
        QTest::addColumn<int>("captions");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("pick"); // 0 closes the window
        QTest::addColumn<QString>("picked"); // the picked entry's field name; "" for TEXT_FIELD<pick>
        QTest::addColumn<QString>("clause");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("tall");
        // The column comes from the picked position: pick 2 takes TEXT_FIELD2, and a prefix is put
        // before it with a dot.
        QTest::newRow("prefix") << 3 << "B" << 2 << "" << " ORDER BY B.TEXT_FIELD2" << 3 << false;
        QTest::newRow("no prefix") << 3 << "" << 3 << "" << " ORDER BY TEXT_FIELD3" << 3 << false;
        QTest::newRow("eight stay low") << 8 << "" << 8 << "" << " ORDER BY TEXT_FIELD8" << 8 << false;
        // Nine entries are the first count that switches to the tall layout; eight still fit the
        // low one.
        QTest::newRow("nine are tall") << 9 << "" << 9 << "" << " ORDER BY TEXT_FIELD9" << 9 << true;
        // At most twelve entries are offered, so the thirteenth caption is dropped without a
        // message.
        QTest::newRow("thirteen offer twelve") << 13 << "A" << 12 << "" << " ORDER BY A.TEXT_FIELD12" << 12 << true;
        // Closing the window clears the clause instead of keeping the caller's old one.
        QTest::newRow("closed empties") << 4 << "" << 0 << "" << "" << 4 << false;
        QTest::newRow("lower case column") << 3 << "b" << 1 << "archive_id" << " ORDER BY b.archive_id" << 3 << false;
        // Names outside the schema never reach ORDER BY.
        QTest::newRow("unknown column") << 3 << "" << 1 << "NO_SUCH_COLUMN" << "" << 3 << false;
        QTest::newRow("injected field") << 3 << "" << 2 << "ARCHIVE_ID; DROP TABLE QX_ARCHIVE_MASTER_TABLE" << ""
                                        << 3 << false;
        QTest::newRow("field with a sub-select") << 3 << "" << 2
                                                 << "(SELECT MAX(PASSWORD) FROM SYS_USER_TABLE)" << "" << 3 << false;
        // The prefix is checked on its own: the field picked here is a valid one, yet the clause
        // must stay empty.
        QTest::newRow("injected prefix") << 3 << "B.ARCHIVE_ID, (SELECT 1) --" << 1 << "" << "" << 3 << false;
        QTest::newRow("prefix with a dot") << 3 << "A.B" << 1 << "" << "" << 3 << false;
    }
    void sortOrder()
    {
        QFETCH(int, captions);
        QFETCH(QString, prefix);
        QFETCH(int, pick);
        QFETCH(QString, picked);
        QFETCH(QString, clause);
        QFETCH(int, offered);
        QFETCH(bool, tall);
        QStringList names, fields;
        for (int i = 1; i <= captions; ++i) {
            names << QString("名称%1").arg(i);
            // The special field name replaces just the picked entry; the others keep their
            // numbered names.
            fields << (i == pick && !picked.isEmpty() ? picked : QString("TEXT_FIELD%1").arg(i));
        }
        QStringList items;
        int dialogHeight = 0, groupHeight = 0;
        WhenModal<TSelectItemForm>([&](TSelectItemForm* form) {
            items = form->Items();
            dialogHeight = form->height();
            groupHeight = form->RadioGroup->height();
            // The handler returns right after closing, because pick - 1 would be -1 and no valid
            // item.
            if (pick == 0) {
                form->close();
                return;
            }
            form->Item(pick - 1)->click();
            form->Button_ok->click();
        });
        // Starts with an old clause, so the rows expecting an empty text show that it was
        // overwritten and not merely left alone.
        QString out = " ORDER BY OLD";
        ChooseSortOrder(names, fields, prefix, "排序方式选择", out);
        QCOMPARE(out, clause);
        QCOMPARE(items.size(), offered);
        QCOMPARE(items.first(), QString("按名称1排序"));
        if (tall) {
            // The tall layout has fixed sizes, while for the low one it is enough that the window
            // is smaller.
            QCOMPARE(dialogHeight, 252);
            QCOMPARE(groupHeight, 166);
        } else {
            QVERIFY(dialogHeight < 252);
        }
    }

    // ---- date ----

    void dateKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("F3 confirms") << "F3" << 1;
        QTest::newRow("F4 cancels") << "F4" << 2;
        QTest::newRow("double click confirms") << "dbl" << 1;
        QTest::newRow("ok button") << "ok" << 1;
        QTest::newRow("close button") << "close" << 2;
        QTest::newRow("window closed") << "x" << 2;
    }
    void dateKeys()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        TDateForm form;
        // The last day of a month is a date that no default is likely to match by chance.
        form.SetDate(QDate(2024, 1, 31));
        WhenModal<TDateForm>([&](TDateForm* f) {
            // Keys go to whichever widget has the focus, as they would from a keyboard, so the
            // form has to answer them while a child widget holds the focus.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // The double click is played by emitting the calendar's activated signal, which spares
            // the test from finding a day cell on screen.
            if (action == "F3")
                QTest::keyClick(focus, Qt::Key_F3);
            else if (action == "F4")
                QTest::keyClick(focus, Qt::Key_F4);
            else if (action == "dbl")
                emit f->Calendar->activated(f->Date());
            else if (action == "ok")
                f->button_ok->click();
            else if (action == "close")
                f->button_close->click();
            else
                f->close();
        });
        QCOMPARE(form.exec(), result);
        // The date stays readable after the window has closed, whether it was confirmed or
        // cancelled.
        QCOMPARE(form.Date(), QDate(2024, 1, 31));
    }

    void dateNavigation()
    {
        TDateForm form;
        form.show();
        form.SetDate(QDate(2024, 1, 31));
        QCOMPARE(form.TitleLabel->text(), QString("2024-01-31"));
        // A month step from the 31st lands on the last day of the shorter month, here 29 February
        // in the leap year 2024.
        form.NextMonthBtn->click();
        QCOMPARE(form.Date(), QDate(2024, 2, 29));
        QCOMPARE(form.TitleLabel->text(), QString("2024-02-29"));
        QCOMPARE(form.Calendar->monthShown(), 2);
        // A year forward from 29 February gives 28 February, as 2025 has no 29th.
        form.SpeedButton2->click();
        QCOMPARE(form.Date(), QDate(2025, 2, 28));
        // Two years back from 2025 gives 2023, and the day stays 28.
        form.SpeedButton1->click();
        form.SpeedButton1->click();
        QCOMPARE(form.Date(), QDate(2023, 2, 28));
        // The shortened day is not restored: 28 February goes back to 28 January, not to the 31st
        // the test began with.
        form.PrevMonthBtn->click();
        QCOMPARE(form.Date(), QDate(2023, 1, 28));
        QCOMPARE(form.Calendar->yearShown(), 2023);
        // Keys in the calendar move the day and the title follows.
        QWidget* days = form.Calendar->focusProxy();
        // Key handling sits in the calendar's inner view, its focus proxy, so the key press must
        // go there and not to the calendar itself.
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Right);
        QCOMPARE(form.TitleLabel->text(), QString("2023-01-29"));
    }

    void pickDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QDate>("shown");
        // A column of this type relies on the metatype declaration at the top of the file.
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("result");
        // What follows the blank is dropped, so only the date part decides what is shown and
        // returned.
        QTest::newRow("time cut off") << "2024-01-02 10:30:00" << "2000-01-01" << QDate(2024, 1, 2) << Qt::Key_F3
                                      << "2024-01-02";
        QTest::newRow("plain date") << "2023-12-31" << "2000-01-01" << QDate(2023, 12, 31) << Qt::Key_F3
                                    << "2023-12-31";
        // Month and day may be given with one digit; the answer always has two, as in 2023-02-03.
        QTest::newRow("short parts") << "2023-2-3" << "2000-01-01" << QDate(2023, 2, 3) << Qt::Key_F3 << "2023-02-03";
        // The fallback is used for an empty text only, as the rows below it show.
        QTest::newRow("empty takes default") << "" << "2022-06-15" << QDate(2022, 6, 15) << Qt::Key_F3
                                             << "2022-06-15";
        // Blanks are a text, not an empty one: no date, so the calendar keeps its own.
        QTest::newRow("blank is no date") << "   " << "2022-06-15" << QDate::currentDate() << Qt::Key_F3
                                          << QDate::currentDate().toString("yyyy-MM-dd");
        QTest::newRow("cancel gives nothing") << "2024-01-02" << "2000-01-01" << QDate(2024, 1, 2) << Qt::Key_F4 << "";
        // No date and not empty: the calendar keeps its own (today's) date, the default is not used.
        QTest::newRow("no date keeps today") << "abc" << "2000-01-01" << QDate::currentDate() << Qt::Key_F3
                                             << QDate::currentDate().toString("yyyy-MM-dd");
        // The text has the right form but names no real day, and it is treated like any other text
        // that is no date.
        QTest::newRow("impossible day") << "2023-02-30" << "2000-01-01" << QDate::currentDate() << Qt::Key_F3
                                        << QDate::currentDate().toString("yyyy-MM-dd");
    }
    void pickDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, fallback);
        QFETCH(QDate, shown);
        QFETCH(Qt::Key, key);
        QFETCH(QString, result);
        QDate opened;
        QString caption;
        WhenModal<TDateForm>([&](TDateForm* form) {
            opened = form->Date();
            caption = form->windowTitle();
            QTest::keyClick(QApplication::focusWidget(), key);
        });
        // This call opens the window and fills the captured values, so it has to come before the
        // comparisons that use them.
        QCOMPARE(PickDate(text, fallback), result);
        QCOMPARE(opened, shown);
        QCOMPARE(caption, QString("日期选择窗口"));
    }

    void pickDate_badDefaultRaises()
    {
        // An empty text makes the fallback count, and one that is no date raises the error. No
        // handler is registered, because no window may open.
        QVERIFY_THROWS_EXCEPTION(EConvertError, PickDate("", "not a date"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // ---- year ----

    void yearValidation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        // The typed text is what the keys send, the second text what the edit keeps of it.
        QTest::newRow("empty") << "" << "" << "必须输入删除数据的年份";
        QTest::newRow("three digits") << "200" << "200" << "错误的年份,正确的年份如2000年是:\"2000\"";
        // The length is what is checked, not the value: "0000" passes while "200" does not.
        QTest::newRow("four zeros") << "0000" << "0000" << "";
        QTest::newRow("a year") << "2019" << "2019" << "";
        // Letters are dropped one by one as they are typed, so the digits around them close up to
        // 2019.
        QTest::newRow("letters refused") << "20a1b9" << "2019" << "";
        // The fifth and sixth digits are ignored once four are in the edit.
        QTest::newRow("at most four") << "201999" << "2019" << "";
    }
    void yearValidation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        TMessageRecorder rec;
        TYearForm form;
        int result = -1;
        WhenModal<TYearForm>([&](TYearForm* f) {
            // The edit has the focus from the start, so the user can type at once.
            QCOMPARE(QApplication::focusWidget(), f->YearEdit);
            QTest::keyClicks(f->YearEdit, typed);
            QCOMPARE(f->YearEdit->text(), text);
            f->Button_ok->click();
            // Still being visible means that the year was refused. The focus must then be back in
            // the edit, and the window is closed by hand so that exec can return.
            if (f->isVisible()) {
                QCOMPARE(QApplication::focusWidget(), f->YearEdit);
                f->Button_Close->click();
            }
        });
        result = form.exec();
        QCOMPARE(rec.Texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // A refused year ends in the cancel above, hence 2.
        QCOMPARE(result, warning.isEmpty() ? 1 : 2);
        if (warning.isEmpty())
            QCOMPARE(form.YearText(), text);
    }

    // Esc never confirms a year: the deletion would follow unasked.
    void yearEscapeCancels()
    {
        TMessageRecorder rec;
        TYearForm form;
        WhenModal<TYearForm>([&](TYearForm* f) {
            // A complete, valid year is typed first, so the cancel result cannot come from a
            // failed check.
            QTest::keyClicks(f->YearEdit, "2020");
            QTest::keyClick(f->YearEdit, Qt::Key_Escape);
        });
        QCOMPARE(form.exec(), 2);
        QVERIFY(rec.IsEmpty());
    }

    void yearEnterMovesOn()
    {
        TYearForm form;
        WhenModal<TYearForm>([&](TYearForm* f) {
            QTest::keyClicks(f->YearEdit, "2020");
            // The edit shows one colour while it has the focus and goes back to the default once
            // it loses it.
            QCOMPARE(f->YearEdit->Color(), DefaultColorOnFocus());
            // Enter only moves the focus to the confirm button; the window stays open and nothing
            // is confirmed yet.
            QTest::keyClick(f->YearEdit, Qt::Key_Return);
            QVERIFY(f->isVisible());
            QCOMPARE(QApplication::focusWidget(), f->Button_ok);
            QCOMPARE(f->YearEdit->Color(), DefaultEditColor());
            f->close();
        });
        QCOMPARE(form.exec(), 2);
        // The title bar offers no close button, though close() called from code still ends the
        // dialog as cancelled.
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }

    // ---- status ----

    void setStatus_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("preselected");
        // The form offers the opposite of the current status, since that is the change it is
        // opened for.
        QTest::newRow("unverified offers verified") << "未审核" << "已审核";
        QTest::newRow("verified offers unverified") << "已审核" << "未审核";
        QTest::newRow("unknown preselects nothing") << "作废" << "";
        QTest::newRow("none preselects nothing") << "" << "";
    }
    void setStatus()
    {
        QFETCH(QString, current);
        QFETCH(QString, preselected);
        TMessageRecorder rec;
        TSetStatusForm form;
        // The caller supplies the entries and the current status, and both must be in place before
        // exec, when the preselection is made.
        form.QXComboBox1->addItems({"未审核", "已审核"});
        form.CurrentStatus = current;
        QString shown;
        WhenModal<TSetStatusForm>([&](TSetStatusForm* f) {
            shown = f->StatusText();
            QCOMPARE(QApplication::focusWidget(), f->QXComboBox1);
            // Esc presses "确定".
            QTest::keyClick(f, Qt::Key_Escape);
            // With nothing selected, Esc brings just the warning and the window stays, so it is
            // closed here to let exec return.
            if (f->isVisible())
                f->close();
        });
        const int result = form.exec();
        QCOMPARE(shown, preselected);
        // A preselected status is confirmed with 1; the other two rows end in the cancel with 2.
        QCOMPARE(result, preselected.isEmpty() ? 2 : 1);
        QCOMPARE(rec.Texts(), preselected.isEmpty() ? QStringList{"必须选择状态"} : QStringList());
        QCOMPARE(form.windowTitle(), QString("状态选择窗口"));
    }

    void setStatusChosenWithCheck()
    {
        TSetStatusForm form;
        form.QXComboBox1->addItems({"未审核", "已审核"});
        form.CurrentStatus = "未审核";
        WhenModal<TSetStatusForm>([&](TSetStatusForm* f) {
            // The current status would preselect "已审核"; choosing index 0 shows that the user's
            // choice wins over the preselection.
            f->QXComboBox1->setCurrentIndex(0);
            f->CheckBox1->setChecked(true);
            f->Button_ok->click();
        });
        QCOMPARE(form.exec(), 1);
        QCOMPARE(form.StatusText(), QString("未审核"));
        // Both the status and the check box can be read after the window has closed.
        QVERIFY(form.CheckBox1->isChecked());
        QCOMPARE(form.CheckBox1->text(), QString("全部审核"));
    }

    void findStatus()
    {
        TMessageRecorder rec;
        TFindStatusForm form;
        QStringList offered;
        WhenModal<TFindStatusForm>([&](TFindStatusForm* f) {
            for (int i = 0; i < f->QXComboBox1->count(); ++i)
                offered << f->QXComboBox1->itemText(i);
            // Nothing is chosen yet, so this click must warn, keep the window open and put the
            // focus on the list.
            f->Button_ok->click();
            QCOMPARE(rec.Texts(), QStringList{"必须选择状态"});
            QCOMPARE(QApplication::focusWidget(), f->QXComboBox1);
            // Index 1 is "未归还", and with it the second click confirms.
            f->QXComboBox1->setCurrentIndex(1);
            f->Button_ok->click();
        });
        QCOMPARE(form.exec(), 1);
        QCOMPARE(form.StatusText(), QString("未归还"));
        QCOMPARE(offered, (QStringList{"已归还", "未归还"}));

        // A fresh form is used for the cancel, so no earlier choice plays a part.
        TFindStatusForm second;
        WhenModal<TFindStatusForm>([&](TFindStatusForm* f) { f->Button_Close->click(); });
        QCOMPARE(second.exec(), 2);
    }

    void selectReport_data()
    {
        QTest::addColumn<bool>("firstVisible");
        QTest::addColumn<bool>("thirdVisible");
        QTest::addColumn<int>("check"); // 1..3
        QTest::addColumn<int>("result");
        QTest::newRow("first") << true << false << 1 << 1;
        QTest::newRow("second") << true << false << 2 << 1;
        // With the first choice visible, the third one is accepted like the others.
        QTest::newRow("third beside the first") << true << true << 3 << 1;
        // When the first button is hidden, a checked third one does not count as a choice and the
        // warning appears.
        QTest::newRow("third without the first") << false << true << 3 << 0;
    }
    void selectReport()
    {
        QFETCH(bool, firstVisible);
        QFETCH(bool, thirdVisible);
        QFETCH(int, check);
        QFETCH(int, result);
        TMessageRecorder rec;
        TSelectReportForm form;
        QVERIFY(form.RadioButton1->isChecked());
        // The form is not shown yet, so isVisible would be false for every button; isVisibleTo
        // tells whether this one is hidden itself.
        QVERIFY(!form.RadioButton3->isVisibleTo(&form));
        form.RadioButton1->setVisible(firstVisible);
        form.RadioButton3->setVisible(thirdVisible);
        QRadioButton* buttons[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3};
        // The column counts from 1, so check 3 takes the button at array index 2.
        buttons[check - 1]->setChecked(true);
        WhenModal<TSelectReportForm>([&](TSelectReportForm* f) {
            QTest::keyClick(f, Qt::Key_Escape); // presses "确定"
            if (f->isVisible())
                f->close();
        });
        const int answer = form.exec();
        // Any answer other than 1 counts as not confirmed, which is what the expected 0 stands
        // for.
        QCOMPARE(answer == 1 ? 1 : 0, result);
        QCOMPARE(rec.Texts(), result ? QStringList() : QStringList{"必须选择一个选项"});
    }

    // ---- grid pick list ----

    void balanceWidths_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("exactly 102 grow by 4") << QList<int>{34, 34, 34} << QList<int>{38, 38, 38};
        // The two widths make 20, which is 80 short of 100, and each column gains 40.
        QTest::newRow("narrow grow") << QList<int>{10, 10} << QList<int>{50, 50};
        // The widths make 95, and the missing 5 is 2.5 for each column, which becomes 2.
        QTest::newRow("half rounds down to even") << QList<int>{50, 45} << QList<int>{52, 47};
        // The widths make 97, and the missing 3 is 1.5 for each column, which becomes 2 as well.
        QTest::newRow("half rounds up to even") << QList<int>{50, 47} << QList<int>{52, 49};
        // The widest column gives up the most: 100 loses 36, 30 loses 9 and 2 keeps its width.
        QTest::newRow("wide shrink by steps") << QList<int>{100, 30, 2} << QList<int>{64, 21, 2};
        // Each width here falls into a different step: 73 loses 8, 19 loses 6, 15 loses 4 and 7
        // loses 2.
        QTest::newRow("every step") << QList<int>{73, 19, 15, 7} << QList<int>{65, 13, 11, 5};
    }
    void balanceWidths()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, expected);
        // The calculation works on plain numbers, so no form or database is needed.
        QCOMPARE(TSelectForm::BalanceColumnWidths(widths), expected);
    }

    void selectForm_data() { QxTest::AddBackendRows(); }
    void selectForm()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE T_USER (USE_ID VARCHAR(6), USE_NAME VARCHAR(20))"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_USER VALUES ('01','张三'),('02','李四'),('03','王五')"));
        // One way of leaving the grid together with the result it must give.
        struct Case {
            const char* key;
            int result;
        };
        // Every key gets a new form, because each one ends its dialog.
        for (const Case& c : {Case{"F3", 1}, Case{"Enter", 1}, Case{"F12", 2}, Case{"Double", 1}}) {
            TSelectForm form;
            // The pattern is a bound value, and "%" lets all three users through.
            form.OpenQuery("SELECT USE_ID, USE_NAME FROM T_USER WHERE USE_NAME LIKE ? ORDER BY USE_ID", {"%"});
            form.SetFieldCaption(0, "用户编号");
            form.SetFieldCaption(1, "用户姓名");
            QCOMPARE(form.RecordCount(), 3);
            WhenModal<TSelectForm>([&](TSelectForm* f) {
                QCOMPARE(QApplication::focusWidget(), f->DBGrid);
                // Narrow columns are widened to about 102 characters in all.
                const int charWidth = f->DBGrid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
                // Turns the pixel width of both columns back into characters of the width of "0",
                // after taking off 8 pixels.
                const int chars = (f->DBGrid->columnWidth(0) + f->DBGrid->columnWidth(1) - 8) / charWidth;
                // The range leaves room for rounding, as the division above drops any remainder.
                QVERIFY2(chars >= 99 && chars <= 102, qPrintable(QString::number(chars)));
                // Moves from the first row to the second, so the record checked after exec is 李四
                // and not the one the grid starts on.
                QTest::keyClick(f->DBGrid, Qt::Key_Down);
                const QString key = c.key;
                if (key == "F3")
                    QTest::keyClick(f->DBGrid, Qt::Key_F3);
                else if (key == "Enter")
                    QTest::keyClick(f->DBGrid, Qt::Key_Return);
                else if (key == "F12")
                    QTest::keyClick(f->DBGrid, Qt::Key_F12);
                else
                    emit f->DBGrid->doubleClicked(f->DBGrid->currentIndex());
            });
            QCOMPARE(form.exec(), c.result);
            // The current record can be read after F12 too, so callers must go by the result to
            // tell whether it was confirmed.
            QCOMPARE(form.CurrentRecord().value("USE_NAME").toString(), QString("李四"));
            QCOMPARE(form.windowTitle(), QString("数据选择窗口"));
        }
    }

    void selectFormEmptyDoubleClick_data() { QxTest::AddBackendRows(); }
    void selectFormEmptyDoubleClick()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE T_USER (USE_ID VARCHAR(6), USE_NAME VARCHAR(20))"));
        TSelectForm form;
        // The quote is part of the bound pattern and cannot end the SQL text. No user name
        // contains one, so the list is empty.
        form.OpenQuery("SELECT USE_ID, USE_NAME FROM T_USER WHERE USE_NAME LIKE ?", {"%'%"});
        QCOMPARE(form.RecordCount(), 0);
        WhenModal<TSelectForm>([&](TSelectForm* f) {
            // An invalid index is what a double click beside the rows gives. With no record to
            // take, it must not confirm.
            emit f->DBGrid->doubleClicked(QModelIndex());
            QVERIFY(f->isVisible());
            f->Button_Cancel->click();
        });
        QCOMPARE(form.exec(), 2);
        // Without rows the record is empty, so callers need not expect any field in it.
        QVERIFY(form.CurrentRecord().isEmpty());
    }

    // ---- folders ----

    void directoryText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appended") << "/data" << "/data" + QString(QDir::separator());
        // The root already ends with a separator, and a second one must not be added.
        QTest::newRow("root unchanged") << "/" << "/";
        // Blanks around the path are removed before the separator is added.
        QTest::newRow("trimmed") << "  /tmp/x  " << "/tmp/x" + QString(QDir::separator());
    }
    void directoryText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TOpenDirDialog dialog;
        // The text is put straight into the form's edit, since GetDirectory reads it without the
        // dialog having been run.
        dialog.Form()->Edit1->setText(typed);
        QCOMPARE(dialog.GetDirectory(), expected);
    }

    void openDirFonts()
    {
        // Each language has its own font family and size, 9 points for GB and 11 for BIG5.
        const QFont gb = TOpenDirDialog::LanguageFont(GB);
        QCOMPARE(gb.family(), QString("宋体"));
        QCOMPARE(gb.pointSize(), 9);
        const QFont big5 = TOpenDirDialog::LanguageFont(BIG5);
        QCOMPARE(big5.family(), QString::fromUtf8("\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"));
        QCOMPARE(big5.pointSize(), 11);
        // A substitute must be registered, so that text still gets a suitable font where this
        // family is not installed.
        QVERIFY(!QFont::substitutes(big5.family()).isEmpty());
    }

    void openDirDialog()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("a/b"));
        TMessageRecorder rec;
        TOpenDirDialog dialog;
        dialog.DialogType = TDialogType::Save;
        // The folder is set on the dialog's own form, which Execute then shows, so the setting
        // carries over.
        dialog.Form()->SetDirectory(tmp.path() + "/a/b");
        QString caption, shown, afterUp;
        WhenModal<TDirOpenForm>([&](TDirOpenForm* f) {
            caption = f->windowTitle();
            shown = f->Edit1->text();
            // Each click goes up one level, here from a/b to a, and the edit follows.
            f->SpeedButton1->click();
            afterUp = f->Edit1->text();
            // Blanks alone count as no folder: confirming them warns and leaves the window open.
            f->Edit1->setText("  ");
            f->button_ok->click();
            QCOMPARE(rec.Texts(), QStringList{"必须选择一个目录"});
            // Going up does not depend on the blanked text: the next step starts from a, where the
            // list still stands, and reaches the temporary folder itself.
            f->SpeedButton1->click();
            f->button_ok->click();
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(caption, QString("选择要存放的目录"));
        QCOMPARE(shown, QDir::toNativeSeparators(tmp.path() + "/a/b"));
        QCOMPARE(afterUp, QDir::toNativeSeparators(tmp.path() + "/a"));
        // The result is the folder above a, with the closing separator that GetDirectory adds.
        QCOMPARE(dialog.GetDirectory(), QDir::toNativeSeparators(QFileInfo(tmp.path()).absoluteFilePath()) + QDir::separator());

        // The same dialog object is used again, and the caption must follow the new type on the
        // next run.
        dialog.DialogType = TDialogType::Open;
        WhenModal<TDirOpenForm>([&](TDirOpenForm* f) {
            caption = f->windowTitle();
            f->button_close->click();
        });
        QVERIFY(!dialog.Execute());
        QCOMPARE(caption, QString("选择要保存的目录"));
    }

    void openDirUpStopsAtFirst()
    {
        TDirOpenForm form;
        form.SetDirectory("/");
        // Row 0 is the topmost folder, so there is nothing above it to go to; the click must leave
        // both the list and the edit as they are.
        form.DirectoryListBox1->setCurrentRow(0);
        form.SpeedButton1->click();
        QCOMPARE(form.DirectoryListBox1->currentRow(), 0);
        QCOMPARE(form.Edit1->text(), QDir::toNativeSeparators("/"));
    }
};

QTEST_MAIN(TestPickDialogs)
#include "test_pickdialogs.moc"
