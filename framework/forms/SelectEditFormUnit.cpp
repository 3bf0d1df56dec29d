/*
 * Lets the user pick a value from one column of a table, and add, change or delete values there.
 * TValueListEditForm holds the columns, the stamps for new and changed rows and the button
 * actions; TSelectEditForm adds a search line that takes the place of the bound input while
 * browsing. SetTable must come before the first show: it checks the names, builds the statement
 * and the duplicate check, and ShowSteps then opens the query. Later state changes of DS arrive in
 * StateChange, which switches the input lines and the OK button.
 */
#include "SelectEditFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "ImeUnit.h"
#include "SchemaUnit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ---- Shared -------------------------------------------------------------------------------

TValueListEditForm::TValueListEditForm(bool keyed, QWidget* parent) : TRecordListDialog(parent)
{
    setWindowTitle(QStringLiteral("数据选择编辑窗口"));
    resize(560, 420);

    auto* buttons = new QHBoxLayout;
    const auto make = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        buttons->addWidget(b);
        return b;
    };
    button_add = make(QStringLiteral("增加[F5]"));
    button_edit = make(QStringLiteral("编辑[F6]"));
    button_delete = make(QStringLiteral("删除[F7]"));
    button_save = make(QStringLiteral("保存[F8]"));
    button_cancel = make(QStringLiteral("取消[F9]"));
    buttons->addSpacing(12);
    button_All = make(QStringLiteral("全部数据"));
    buttons->addStretch();
    button_Ok = make(QStringLiteral("确定[F3]"));
    button_close = make(QStringLiteral("关闭[F12]"));
    // The cast relies on the base constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    // Has to follow the creation of the buttons, since it connects to their pointers. Add and the
    // full list are not among the shared buttons, so they are linked to DS below.
    ConnectListButtons();
    DS->Button_Add = button_add;
    DS->Button_Find = button_All;
    ConnectButton(button_add, [this] { button_addClick(); });
    ConnectButton(button_edit, [this] { button_editClick(); });
    ConnectButton(button_delete, [this] { button_deleteClick(); });
    ConnectButton(button_save, [this] { button_saveClick(); });
    ConnectButton(button_All, [this] { button_AllClick(); });

    // Column definitions; row 0 names the value column once SetTable has run.
    m_fields.SetLength(keyed ? 6 : 5);
    m_fields[0] = Definition(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), true, true);
    m_fields[1] = Definition(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true);
    m_fields[2] = Definition(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true);
    m_fields[3] = Definition(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true);
    m_fields[4] = Definition(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true);
    if (keyed)
        m_fields[5] = Definition(QString(), QString(), QStringLiteral("C"), false, false);
    Query->SetFieldsData(m_fields);
    DBGrid->SetFieldsData(m_fields);
    DBGrid->HundredRows = true;

    QXDBEdit1->SetColor(DefaultColor());
    QXDBEdit1->SetFocusSavedColor(DefaultColor());
    QXDBEdit1->SetColorOnFocus(DefaultColorOnFocus());
    QXDBEdit1->SetDataSource(DS);
    SetInputColor(DBGrid, DefaultColor());
    DBGrid->ColorOnFocus = DefaultColor();

    Query->SetDatabaseName(QXDatabaseName);
    Query->SqlType = SessionSqlType;
    // StateChange is virtual, so once construction is finished this reaches the subclass's
    // version.
    DS->OnStateChange = [this](QObject*) { StateChange(); };
}

// Resolves the names against the schema and throws if the table or column is not found. The
// members are assigned after the check, so a failed call leaves the previous names in place.
void TValueListEditForm::TakeNames(const QString& column, const QString& caption, const QString& table)
{
    // The callers' names carry blanks; only the catalogue's spelling goes into SQL.
    const QString t = SchemaTableName(table.trimmed());
    // Table and column names cannot be bound as parameters and are joined into the SQL text, which
    // is why the schema's own spelling is used and not the caller's.
    const QString c = t.isEmpty() ? QString() : SchemaColumnName(t, column.trimmed());
    if (t.isEmpty() || c.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: unknown value list %2.%3").arg(metaObject()->className(), table, column));
    m_caption = caption;
    m_valueColumn = c;
    m_table = t;
}

// Needs TakeNames first, because it reads m_table, m_valueColumn and m_caption. The statement is
// also remembered, so that button_AllClick can return to it after a search.
void TValueListEditForm::SetBaseStatement(const QString& sql, const QVariantList& values)
{
    m_baseSql = sql;
    m_baseValues = values;
    Query->SetTableName(m_table);
    Query->SetSql(sql, values);
    QXDBEdit1->SetDataField(m_valueColumn);
    // Replaces the placeholder name in row 0; the grid is then given the changed definitions.
    m_fields[0].FieldName = m_valueColumn;
    m_fields[0].Caption = m_caption;
    DBGrid->SetFieldsData(m_fields);
    Label1->setText(m_caption);
    setWindowTitle(m_caption + QStringLiteral("数据选择编辑窗口"));
}

void TValueListEditForm::SetDuplicateCheck(const QString& keyColumn)
{
    m_checks.SetLength(1);
    TCheckData& check = m_checks[0];
    check.Fields[0].FieldName = m_valueColumn;
    check.Fields[0].ColumnName = m_valueColumn;
    check.Fields[0].Kind = QStringLiteral("C");
    // With a key column the check gets a second field; without one the value column alone is
    // compared.
    if (!keyColumn.isEmpty()) {
        check.Fields[1].FieldName = keyColumn;
        check.Fields[1].ColumnName = keyColumn;
        check.Fields[1].Kind = QStringLiteral("C");
    }
    // The text stops after WHERE, leaving the comparison to be added. For column NAME in table T
    // it reads "SELECT NAME FROM T WHERE ".
    check.SelectHead = QStringLiteral("SELECT ") + m_valueColumn + QStringLiteral(" FROM ") + m_table +
                       QStringLiteral(" WHERE ");
    check.KeyField = m_valueColumn;
    check.Message = m_caption + QStringLiteral("重复");
    check.IsDuplicateCheck = true;
    Query->SetCheckData(m_checks);
}

// Gives an empty string when the query is closed or has no rows, so callers cannot tell that from
// a stored empty value.
QString TValueListEditForm::SelectedValue() const
{
    return Query->Active() && !Query->IsEmpty() ? Query->Text(m_valueColumn) : QString();
}

void TValueListEditForm::ShowSteps()
{
    // Who and when for a new row are set here and not in the constructor, so they carry the user
    // and server date current at the first show. The same holds for the edit stamps below.
    m_insert.SetLength(2);
    m_insert[0].FieldName = QStringLiteral("CREATE_NAME");
    m_insert[0].Kind = QStringLiteral("A");
    m_insert[0].Value = CurrentUserName;
    m_insert[1].FieldName = QStringLiteral("CREATE_DATE");
    m_insert[1].Kind = QStringLiteral("A");
    m_insert[1].Value = ServerDateText;
    Query->SetInsertData(m_insert);
    m_edit.SetLength(2);
    m_edit[0].FieldName = QStringLiteral("EDIT_NAME");
    m_edit[0].Value = CurrentUserName;
    m_edit[1].FieldName = QStringLiteral("EDIT_DATE");
    m_edit[1].Value = ServerDateText;
    Query->SetEditData(m_edit);
    SetSessionValues(CurrentUserName, ServerDateText, DefaultColorOnFocus());
    ApplyListRights(DefaultColor(), DefaultColorOnFocus(), DefaultEditColor());
    QXDBEdit1->SetImeName(SessionImeName);
    Query->OpenQuery();
    // The width goes to the first column of the result, and the test avoids index 0 when there are
    // no fields.
    if (Query->FieldCount() > 0)
        Query->FieldInfo(0).DisplayWidth = 60;
    // Called directly so that the buttons and input lines match the opened list even if opening it
    // raised no state change.
    StateChange();
}

void TValueListEditForm::StateChange()
{
    // OK follows the add button, so the enabled state of button_add must be settled before this
    // runs.
    button_Ok->setEnabled(button_add->isEnabled());
}

void TValueListEditForm::button_addClick()
{
    Query->AddRecord();
    AfterAdd();
    QXDBEdit1->setFocus();
}

void TValueListEditForm::button_editClick()
{
    // F6 and the button both come here; with no current row there is nothing to edit, and the
    // focus stays where it is.
    if (!Query->Active() || Query->IsEmpty())
        return;
    Query->EditRecord();
    QXDBEdit1->setFocus();
}

void TValueListEditForm::button_deleteClick()
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    Query->DeleteRecord();
}

void TValueListEditForm::button_saveClick()
{
    if (Query->InEditOrInsert()) {
        // Copies the typed text into the record itself, so saving does not depend on the input
        // line having passed it on, for instance when F8 is pressed while the cursor is still in
        // it.
        Query->SetText(m_valueColumn, QXDBEdit1->text());
        Query->SaveRecord();
    }
    // Not reached if SaveRecord throws, so after a refused save the focus is not moved to the
    // grid.
    DBGrid->setFocus();
}

void TValueListEditForm::button_AllClick()
{
    // Search replaces the statement of the query, so the full list needs the remembered one set
    // again together with its values.
    Query->CloseQuery();
    Query->SetSql(m_baseSql, m_baseValues);
    Query->OpenQuery();
}

QPushButton* TValueListEditForm::ButtonForKey(int key) const
{
    // F5 is the one key added here; the others keep the meaning the base class gives them.
    return key == Qt::Key_F5 ? button_add : TRecordListDialog::ButtonForKey(key);
}

// ---- The plain list ---------------------------------------------------------------------

TSelectEditForm::TSelectEditForm(QWidget* parent) : TValueListEditForm(false, parent)
{
    QXEdit1 = new TQXEdit(m_inputArea);
    // Both input lines share this layout, and StateChange shows one of them at a time.
    m_inputArea->layout()->addWidget(QXEdit1);
    QXEdit1->SetColor(DefaultColor());
    QXEdit1->SetFocusSavedColor(DefaultColor());
    QXEdit1->SetColorOnFocus(DefaultColorOnFocus());
    Query->ApplyBySql = true;
    Query->AfterScroll = [this](TQXQuery*) { showCurrentValue(); };
    connect(Query, &TQXQuery::CurrentRowChanged, this, [this] {
        // While a row is being added or edited the search line is hidden and is left as it is.
        if (!Query->InEditOrInsert())
            showCurrentValue();
    });
    ApplyImeName(this, SessionImeName);
    // Within the constructor this call runs this class's own version, which sets the first
    // visibility of the two input lines.
    StateChange();
}

void TSelectEditForm::SetTable(const QString& column, const QString& caption, const QString& table)
{
    TakeNames(column, caption, table);
    // Sorted by the value column, the same order that Search uses.
    SetBaseStatement(QStringLiteral("SELECT *  FROM ") + m_table + QStringLiteral(" ORDER BY ") + m_valueColumn, {});
    SetDuplicateCheck(QString());
    // SetBaseStatement has just written the caption to Label1; this puts the search hint back
    // while browsing.
    StateChange();
}

void TSelectEditForm::showCurrentValue()
{
    QXEdit1->SetText(SelectedValue());
}

void TSelectEditForm::StateChange()
{
    TValueListEditForm::StateChange();
    const bool browsing = DS->Browsing();
    Label1->setText(browsing ? QStringLiteral("按回车键进行查找") : m_caption);
    QXEdit1->setVisible(browsing);
    QXDBEdit1->setVisible(!browsing);
    // The bound input is writable just while a row is added or changed, so typing cannot alter a
    // row that is merely being browsed.
    QXDBEdit1->SetReadOnly(browsing);
    // The search line is typed into while browsing, whatever the state colours made of it.
    QXEdit1->SetReadOnly(false);
    if (browsing)
        showCurrentValue();
}

void TSelectEditForm::Search()
{
    // The trimmed text is bound as a value with wildcards on both sides: "ab" becomes "%ab%" and
    // matches anywhere in the column. An empty line gives "%%", which matches every value that is
    // not null.
    const QString text = QXEdit1->text().trimmed();
    Query->CloseQuery();
    Query->SetSql(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ") + m_valueColumn +
                      QStringLiteral(" LIKE ? ORDER BY ") + m_valueColumn,
                  {QStringLiteral("%") + text + QStringLiteral("%")});
    Query->OpenQuery();
    // Back to the search line, so the user can type the next search at once.
    QXEdit1->setFocus();
}

bool TSelectEditForm::FormKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    // F3 counts as handled even while a row is being changed; it then does nothing, and OK is not
    // pressed in the middle of an edit.
    if (key == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        if (DS->Browsing())
            PressButton(button_Ok);
        return true;
    }
    // Enter searches only from the search line while browsing. Elsewhere it goes on to the base
    // class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == QXEdit1 && DS->Browsing()) {
        // This call does not come through ConnectButton, so it needs its own Quietly to end an
        // EAbort.
        Quietly([this] { Search(); });
        return true;
    }
    return TValueListEditForm::FormKeyDown(event);
}
