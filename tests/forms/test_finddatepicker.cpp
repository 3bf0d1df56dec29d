// The find dialogs open the program's date picker once it is installed.
#include "DateFormUnit.h"
#include "FindDatePickerUnit.h"
#include "FindSimpleDialogUnit.h"
#include "ModalDriver.h"
#include <QCalendarWidget>
#include <QTest>

// Runs the find dialog with a single date field and checks that Return in its date box opens
// TDateForm with the box's date and the dialog's colour and font, and that the confirmed date
// comes back as text. Each handler is registered before the call that opens its window, so the
// picker's handler is set up inside the find form's handler, just before the key press.
class TestFindDatePicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFindDatePicker(); }

    void pickerTakesColourFontAndDate()
    {
        TFieldsDataArray fields;
        TFieldsData d;
        d.FieldName = "DATE_FIELD1";
        d.Caption = "档案日期";
        d.Kind = "D";
        d.FindType = "D";
        fields.Append(d);
        TFindSimpleFormDialog dialog;
        dialog.Language = BIG5;
        dialog.Color = QColor(Qt::yellow);
        dialog.SetFieldsData(fields);
        QString caption, picked, family;
        QColor calendar;
        QDate shown;
        WhenModal<TQXFindSimpleForm>([&](TQXFindSimpleForm* f) {
            f->ComboBox1->setFocus();
            QTest::keyClick(f->ComboBox1, Qt::Key_Down); // the one field
            f->DateEdit->setText("2001-02-03");
            WhenModal<TDateForm>([&](TDateForm* date) {
                caption = date->windowTitle();
                calendar = date->Calendar->palette().color(QPalette::Base);
                family = date->font().family();
                shown = date->Date();
                date->SetDate(QDate(2002, 3, 4));
                QTest::keyClick(date, Qt::Key_F3);
            });
            // This key press returns only after the picker has closed, so the text read next
            // already holds the date confirmed with F3.
            QTest::keyClick(f->DateEdit, Qt::Key_Return);
            picked = f->DateEdit->text();
            QTest::keyClick(f->DateEdit, Qt::Key_F12);
        });
        dialog.Execute();
        // Values are compared out here because a failing QCOMPARE returns only from the function
        // it stands in.
        QCOMPARE(caption, QStringLiteral("日期选择窗口"));
        QCOMPARE(calendar, QColor(Qt::yellow));
        QCOMPARE(family, QStringLiteral("新細明體"));
        QCOMPARE(shown, QDate(2001, 2, 3));
        QCOMPARE(picked, QStringLiteral("2002-03-04"));
    }
};

QTEST_MAIN(TestFindDatePicker)
#include "test_finddatepicker.moc"
