/*
 * Builds the steps a modal script runs on the windows a workspace opens, and inserts the users,
 * fields and volumes the tests work on. A step first casts the window to the form it expects, so a
 * window out of turn fails the test, and then works that form's own controls. A failed check
 * returns from the step before it closes the window. The insert functions return false when a
 * statement fails, while LogOn changes the program's global user, which stays set until something
 * changes it again.
 */
#pragma once
// What the tests of the list workspaces share: the steps that answer each modal
// window the workspace opens, users with rights on a program, field rows and volumes.
#include "ArchiveTypeFixture.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "QXFindFormUnit.h"
#include "QXFun.h"
#include "QXFileUnit.h"
#include "SelectArchivesTypeRootFormUnit.h"
#include "SelectItemFormUnit.h"
#include "QXTreeViewUnit.h"
#include "SqlHelpers.h"
#include <QListWidget>
#include <QPushButton>

namespace QxTest {

// ---- Steps --------------------------------------------------------------------------------

inline TModalScript::TStep PickType(const QString& typeId)
{
    // typeId is captured by copy, because the step runs later, after PickType has returned.
    return [typeId](QWidget* w) {
        auto* picker = qobject_cast<TSelectArchivesTypeRootForm*>(w);
        QVERIFY(picker);
        QTreeWidgetItem* node = picker->QXTreeView->FindNodeById(typeId);
        QVERIFY(node);
        picker->QXTreeView->setCurrentItem(node);
        picker->Button_ok->click();
    };
}

inline TModalScript::TStep CancelPicker()
{
    return [](QWidget* w) {
        auto* picker = qobject_cast<TSelectArchivesTypeRootForm*>(w);
        QVERIFY(picker);
        // Ends with 2, which is neither of QDialog's own results, Accepted (1) and Rejected (0).
        picker->done(2);
    };
}

inline TModalScript::TStep FindAllData()
{
    return [](QWidget* w) {
        auto* find = qobject_cast<TQXFindForm*>(w);
        QVERIFY(find);
        find->AllDataButton->click();
    };
}

inline TModalScript::TStep CancelFind()
{
    return [](QWidget* w) {
        auto* find = qobject_cast<TQXFindForm*>(w);
        QVERIFY(find);
        find->CloseButton->click();
    };
}

// One condition "caption relation value", then OK.
inline TModalScript::TStep FindWhere(const QString& caption, const QString& relation, const QString& value)
{
    return [=](QWidget* w) {
        auto* find = qobject_cast<TQXFindForm*>(w);
        QVERIFY(find);
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText(caption));
        // findText gives -1 for an unknown caption, which clears the choice, so this check fails
        // instead of letting the search go on with another field.
        QVERIFY2(find->ComboBox1->currentText() == caption, qPrintable(caption));
        // Called between the two choices, so that the form has handled the new field before the
        // relation is looked up.
        find->FieldChanged();
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(relation));
        find->TextEdit->setText(value);
        find->AddCondition();
        // The count must be exactly one: a condition already in the list would fail here, as would
        // a new one that the form did not add.
        QCOMPARE(find->ListBox1->count(), 1);
        find->SureButton->click();
    };
}

// The sort chooser: the 0-based entry, or -1 to cancel. Its entries land in *offered.
inline TModalScript::TStep ChooseSort(int entry, QStringList* offered = nullptr)
{
    return [=](QWidget* w) {
        auto* sort = qobject_cast<TSelectItemForm*>(w);
        QVERIFY(sort);
        // Filled before the cancel branch, so a cancelled chooser reports its entries too. The
        // step holds only the pointer, so the caller's list must still exist when the step runs.
        if (offered)
            *offered = sort->Items();
        if (entry < 0) {
            sort->reject();
            return;
        }
        sort->SetItemIndex(entry);
        sort->Button_ok->click();
    };
}

// ---- Data ---------------------------------------------------------------------------------

// A user and the rights of one program of group 1, as "是" flags in the order
// add, manage, delete, browse, print, verify, documents.
inline bool AddUserWithRights(const QString& id, bool admin, int programId, const QString& flags)
{
    if (!Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {id, QStringLiteral("用户") + id, QStringLiteral("x"), admin ? QStringLiteral("是") : QStringLiteral("否"),
               QStringLiteral("有效")}))
        return false;
    // In the same order as the characters of flags; reordering the columns would change what every
    // caller's string grants.
    const QStringList columns{QStringLiteral("ADD_RIGHT"),   QStringLiteral("EDIT_RIGHT"),  QStringLiteral("DElETE_RIGHT"),
                              QStringLiteral("BROWSE_RIGHT"), QStringLiteral("PRINT_RIGHT"), QStringLiteral("VERIFY_RIGHT"),
                              QStringLiteral("CURRENCY_RIGHT")};
    QVariantList values{id, 1, programId};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    for (int i = 0; i < columns.size(); ++i) {
        // Only the character 1 grants a right, and a short string leaves the rest refused: "101"
        // sets ADD_RIGHT and DElETE_RIGHT to 是 and the other five to 否.
        values << (flags.mid(i, 1) == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否"));
        marks << QStringLiteral("?");
    }
    return Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ") + columns.join(", ")
                    + QStringLiteral(") VALUES (") + marks.join(", ") + QStringLiteral(")"),
                values);
}

// Sets the globals without reading SYS_USER_TABLE, so where a test uses both, admin has to agree
// with the value given to AddUserWithRights.
inline void LogOn(const QString& id, bool admin)
{
    CurrentUserID = id;
    CurrentUserName = QStringLiteral("用户") + id;
    IsSystemAdmin = admin;
}

// Only field and caption have to be given. Rows that keep the default order all share the value 3,
// so set it where a test depends on their sequence.
struct TFieldRowSpec {
    QString field;
    QString caption;
    QString type = QStringLiteral("String");
    QString find = QStringLiteral("T");
    int order = 3;
    bool sortable = false;
    int iteration = 0;
};

inline bool AddFieldRow(const QString& typeId, const TFieldRowSpec& r)
{
    // FIELD_WIDTH is 30 and FIELD_DISPLAY_WIDTH 12 for every row, whatever its type.
    return Exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, "
                               "FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, "
                               "FIELD_ORDER, FIELD_ITERATION) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {typeId, r.field, r.caption, r.type, 30, 12, r.find,
                 r.sortable ? QStringLiteral("是") : QStringLiteral("否"), r.order, r.iteration});
}

inline bool AddVolume(const QString& key, const QString& typeId, const QString& number, const QString& title,
                      const QVariant& amount = {}, const QString& status = QStringLiteral("未审核"))
{
    // Without an amount NUMBER_FIELD1 becomes NULL, bound as a null that still carries the type
    // double; an amount of 0 is stored as 0.
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME, NUMBER_FIELD1, STATUS) VALUES (?, ?, ?, ?, ?, ?)"),
                {key, typeId, number, title, amount.isValid() ? amount : QVariant(QMetaType(QMetaType::Double)), status});
}

} // namespace QxTest
