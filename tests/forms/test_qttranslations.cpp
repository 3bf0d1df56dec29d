// Qt's own dialogs speak Chinese once the program has installed Qt's catalogue.
#include "QtTranslationUnit.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Loads Qt's Chinese catalogue once, then checks the words a user sees in a QFileDialog, in open
// and in save mode. initTestCase has to succeed first, since Qt Test runs none of the test
// functions after it fails. Each data row pairs an accept mode with the word expected on the
// accept button.
class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(InstallQtTranslations(), "no Chinese catalogue of Qt is installed"); }

    // The file dialog of restore, backup, export and attachments, as it shows.
    void fileDialogSpeaksChinese_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acceptText");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen) << QStringLiteral("打开");
        QTest::newRow("save") << int(QFileDialog::AcceptSave) << QStringLiteral("保存");
    }
    void fileDialogSpeaksChinese()
    {
        QFETCH(int, mode);
        QFETCH(QString, acceptText);
        QFileDialog dialog;
        // A native dialog would have no Qt buttons or labels for findChild to reach, so Qt's own
        // widgets are forced before the dialog is shown.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QPushButton* accept = buttons->button(mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                              : QDialogButtonBox::Save);
        QVERIFY(accept);
        // A part match leaves room for a mnemonic, as in "打开(&O)".
        QVERIFY2(accept->text().contains(acceptText), qPrintable(accept->text()));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            labels << l->text();
        // The labels are joined so that it doesn't matter which one holds the text, and a failure
        // prints them all.
        QVERIFY2(labels.join(QLatin1Char('|')).contains(QStringLiteral("文件名")), qPrintable(labels.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
