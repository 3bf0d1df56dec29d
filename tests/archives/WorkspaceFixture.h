/*
 * Modal windows block the code that opens them, so a test queues its answers beforehand and a
 * timer inside TModalScript hands them out from within the event loop that the window runs. The
 * step factories return lambdas that check the window's class, work its controls and close it. The
 * data helpers write users, rights, field rows and volumes straight into the test database, and
 * LogOn sets the global user to match. A test therefore fills the tables, logs on and queues its
 * steps before it shows the workspace, then checks Finished() and Unexpected.
 */
#pragma once
// What the tests of the list workspaces share: a scripted answer to each modal
// window the workspace opens, users with rights on a program, field rows and volumes.
#include "ArchiveTypeFixture.h"
#include "MessageRecorder.h"
#include "QXFindFormUnit.h"
#include "QXFun.h"
#include "QXFileUnit.h"
#include "SelectArchivesTypeRootFormUnit.h"
#include "SelectItemFormUnit.h"
#include "QXTreeViewUnit.h"
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace QxTest {

// Hands each modal window, as it appears, to the next step; a window that
// comes when no step is left is closed and counted as unexpected.
class TModalScript {
public:
    using TStep = std::function<void(QWidget*)>;
    TModalScript()
    {
        m_timer.setInterval(5);
        // The lambda holds this, so the script must stay where it was built; the connection ends
        // with the timer member.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~TModalScript() { m_timer.stop(); }
    // Steps run in the order they were added. More can be added after the earlier ones are used
    // up, for a window a test opens later.
    TModalScript& Then(TStep step)
    {
        m_steps << std::move(step);
        return *this;
    }
    // Counts windows that came without a step and also windows a step left open.
    int Unexpected = 0;
    QStringList UnexpectedTitles;
    int Done = 0;
    // True as soon as the last step has been taken from the list, so it does not tell whether that
    // step succeeded.
    bool Finished() const { return m_steps.isEmpty(); }

private:
    void poll()
    {
        // The same window shown again (the find dialog is kept) is a new appearance.
        if (m_last && !m_last->isVisible())
            m_last = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // Kept so that later ticks pass over this window while it stays visible, instead of
        // spending the next step on it.
        m_last = modal;
        if (m_steps.isEmpty()) {
            ++Unexpected;
            UnexpectedTitles << modal->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
            return;
        }
        TStep step = m_steps.takeFirst();
        ++Done;
        // A step may close a window that deletes itself; the QPointer then turns null and the
        // checks below are skipped.
        QPointer<QWidget> guard = modal;
        // A QVERIFY that fails inside a step leaves just that lambda, so control comes back here
        // with the window still open.
        step(modal);
        // A step that failed half way leaves its window open: close it so the test goes on.
        if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
            ++Unexpected;
            UnexpectedTitles << guard->windowTitle() + QStringLiteral(" (step failed)");
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
        }
        // Forgotten at once when hidden, so the same dialog object shown again before the next
        // tick still gets its own step.
        if (guard && !guard->isVisible())
            m_last = nullptr;
    }
    QTimer m_timer;
    QList<TStep> m_steps;
    // A QPointer, so a new window that lands at the address of a deleted one is not taken for the
    // old one.
    QPointer<QWidget> m_last;
};

// ---- Steps --------------------------------------------------------------------------------

inline TModalScript::TStep PickType(const QString& typeId)
{
    // The id is captured by value because the step runs long after PickType has returned.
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
        // Ends the picker with result code 2 instead of through a button;
        // cancelledPickerWritesNothing expects the workspace to stay on the root after it.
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
        // findText gives -1 for an unknown caption, which leaves the box without a choice; the
        // check on the next line catches that.
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText(caption));
        QVERIFY2(find->ComboBox1->currentText() == caption, qPrintable(caption));
        find->FieldChanged();
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(relation));
        find->TextEdit->setText(value);
        find->AddCondition();
        // Exactly one: it fails both when the condition was refused and when one from an earlier
        // find is still in the list.
        QCOMPARE(find->ListBox1->count(), 1);
        find->SureButton->click();
    };
}

// The sort chooser: the 0-based entry, or -1 to cancel. Its entries land in *offered.
inline TModalScript::TStep ChooseSort(int entry, QStringList* offered = nullptr)
{
    // The pointer is copied, not the list, so *offered must outlive the step.
    return [=](QWidget* w) {
        auto* sort = qobject_cast<TSelectItemForm*>(w);
        QVERIFY(sort);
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

inline bool Exec(const QString& sql, const QVariantList& values = {})
{
    const bool ok = ExecSqlOnDatabase(QXDatabaseName, sql, values);
    if (!ok)
        qWarning("failed: %s", qPrintable(sql));
    return ok;
}

inline int Count(const QString& sql, const QVariantList& values = {})
{
    return int(QueryNumberValue(QXDatabaseName, sql, values));
}

// A user and the rights of one program of group 1, as "是" flags in the order
// add, manage, delete, browse, print, verify, documents.
inline bool AddUserWithRights(const QString& id, bool admin, int programId, const QString& flags)
{
    // The user row goes in first; when it fails, no rights are written.
    if (!Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {id, QStringLiteral("用户") + id, QStringLiteral("x"), admin ? QStringLiteral("是") : QStringLiteral("否"),
               QStringLiteral("有效")}))
        return false;
    // The position in this list is the position in flags: "1001111" grants add, browse, print,
    // verify and documents but neither manage nor delete.
    const QStringList columns{QStringLiteral("ADD_RIGHT"),   QStringLiteral("EDIT_RIGHT"),  QStringLiteral("DElETE_RIGHT"),
                              QStringLiteral("BROWSE_RIGHT"), QStringLiteral("PRINT_RIGHT"), QStringLiteral("VERIFY_RIGHT"),
                              QStringLiteral("CURRENCY_RIGHT")};
    QVariantList values{id, 1, programId};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    for (int i = 0; i < columns.size(); ++i) {
        // mid() past the end gives an empty string, so flags shorter than seven characters leave
        // the remaining rights at "否".
        values << (flags.mid(i, 1) == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否"));
        marks << QStringLiteral("?");
    }
    return Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ") + columns.join(", ")
                    + QStringLiteral(") VALUES (") + marks.join(", ") + QStringLiteral(")"),
                values);
}

// Sets the globals without looking at the database; the caller passes the same id and admin flag
// as to AddUserWithRights.
inline void LogOn(const QString& id, bool admin)
{
    CurrentUserID = id;
    CurrentUserName = QStringLiteral("用户") + id;
    IsSystemAdmin = admin;
}

// The tests fill this by position, as in {"TEXT_FIELD1", "设计人", "String", "T", 3, false, 1}, so
// the order of the members must not change.
struct TFieldRowSpec {
    QString field;
    QString caption;
    QString type = QStringLiteral("String");
    QString find = QStringLiteral("T");
    int order = 3;
    bool sortable = false;
    // 1 asks for a repeat warning on the field, see duplicateChecksByNumberingMode.
    int iteration = 0;
};

inline bool AddFieldRow(const QString& typeId, const TFieldRowSpec& r)
{
    // The two widths are the same for every row; the rest comes from the spec.
    return Exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, "
                               "FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, "
                               "FIELD_ORDER, FIELD_ITERATION) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {typeId, r.field, r.caption, r.type, 30, 12, r.find,
                 r.sortable ? QStringLiteral("是") : QStringLiteral("否"), r.order, r.iteration});
}

inline bool AddVolume(const QString& key, const QString& typeId, const QString& number, const QString& title,
                      const QVariant& amount = {}, const QString& status = QStringLiteral("未审核"))
{
    // Without an amount a null of type Double is bound, so the driver still knows the parameter is
    // a number and the column stays NULL.
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME, NUMBER_FIELD1, STATUS) VALUES (?, ?, ?, ?, ?, ?)"),
                {key, typeId, number, title, amount.isValid() ? amount : QVariant(QMetaType(QMetaType::Double)), status});
}

} // namespace QxTest
