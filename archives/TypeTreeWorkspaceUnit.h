#pragma once
// TTypeTreeWorkspace: the list workspace over an archive type tree that the
// archive workspace, the intake list, the two query windows and the deletion
// preview share. The tree on the left lists the types the user may see; the
// grid on the right lists the rows of the selected node's subtree, restricted
// by the find condition, with columns, footers, find fields and sort choices
// built from the field rows of the node's top-level type. Each user's column
// layout is kept per top-level type.
//
// A window passes one description (tables, aliases, names) and overrides the
// column builder, the select list and the default field rows; everything else
// (tree, start picker, start find, subtree and find conditions, sort, layout)
// runs here. Values always go into SQL as bound parameters.
#include "QXDFormUnit.h"
#include "SqlFragmentUnit.h"
#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class QStackedWidget;
class TFindFormDialog;
class TQX3DLabel;
class TQXDataSource;
class TQXNDBGrid;
class TQXTreeView;

// One field row of a type's field definitions, as read.
struct TFieldRow {
    QString FieldName;
    QString DisplayName;
    QString Type;         // "String", "Date", "Float", "Integer"
    QString FindType;     // "T", "DT", "D"
    QString OrderType;    // "是": offered for sorting
    int Width = 0;
    QString DisplayWidth; // as stored; read through MoneyTextToFloat
    int Order = 0;        // the slot 1..21
    int Iteration = 0;    // 1: warn when the value repeats
};

// The column kind of a field row's type: "Integer"/"Float" "N", "Date" "D", anything else "C".
QString ColumnKindOfFieldType(const QString& fieldType);
// The type's name looked up for each row as it is read (so types added or renamed
// elsewhere show), as a select-list entry named ARCHIVE_TYPE_NAME over the given table.
QString TypeNameColumnOf(const QString& table);

// The six field rows of a volume list whose type has none stored.
QList<TFieldRow> DefaultVolumeFieldRows();

// What a window tells the base about itself.
struct TTypeTreeWorkspaceSetup {
    QString FormName;          // the layout's form name until a top-level type is chosen
    QString Caption;
    QString ProgramGroupName;
    QString ProgramName;
    QString Table;             // the listed table
    QString TypeAlias;         // alias before ARCHIVE_TYPE_ID in the subtree condition ("" or "B")
    QString KeyColumn;         // the listed table's key, for the condition that lists nothing
    QString FieldTable;        // SYS_ARCHIVE_FIELD_TABLE or SYS_ARCHIVE_DETAIL_FIELD_TABLE
    QString LayoutTable;       // the table of the stored grid layouts
    QString FindCaption;       // the find dialog reads it followed by "查找窗口"
    QString FindAllDataSql;    // not empty: the find dialog offers "全部数据"
    QString DefaultOrder = QStringLiteral(" ORDER BY ARCHIVE_ID"); // when no sort was chosen
    QString SortAlias;         // put before the chosen sort column ("" or "A")
    bool DetailValueLists = false; // the find pop-up lists are the documents' lists
    int FieldsDataLength = 40;
    int PrintFieldsLength = 40;
    int MasterPrintFieldsLength = 0;
};

// The index of a generic column in MasterFieldCaptions / DetailFieldCaptions:
// DATE_FIELD1-4 0..3, NUMBER_FIELD1-6 4..9, TEXT_FIELD1-12 10..21, TEXT_NOTE 22
// (a "DETAIL_" prefix is ignored); -1 for any other column.
int GenericCaptionIndex(const QString& fieldName);
// The n of TEXT_FIELDn (1..12, "DETAIL_" prefix ignored); 0 for any other column.
int TextFieldNumber(const QString& fieldName);

class TTypeTreeWorkspace : public TQXDForm {
    Q_OBJECT
public:
    TTypeTreeWorkspace(const TTypeTreeWorkspaceSetup& setup, QWidget* owner);
    ~TTypeTreeWorkspace() override;

    // ---- Components ----
    TQXTreeView* QXTreeView;
    TQXNDBGrid* DBGrid1;       // the list
    TQXNDBGrid* DBGrid2;       // the placeholder in front while the columns are rebuilt
    TQXQuery* QyShow;
    TQXDataSource* DSShow;
    TQXQuery* QyFieldName;     // the field rows of the current top-level type
    TFindFormDialog* FindFormDialog;
    TQX3DLabel* QX3DLabel1;    // the find condition
    QWidget* GridPanel;        // the label, the grids and whatever the window puts below them

    // ---- State ----
    QString SelectedTypeId = QStringLiteral("G001");
    QString SelectedTypeName;
    QString RootTypeId = QStringLiteral("G001");
    QString RootTypeName;
    QString QueriedTypeId;
    TSqlFragment SubtreeCondition;
    TSqlFragment FindCondition;
    QString FindConditionText = QStringLiteral("查找条件：");
    QString ChecksTypeId = QStringLiteral("ROOT");
    QStringList SortCaptions;
    QStringList SortFields;
    bool QueryIsCurrent = false;
    bool Initialising = true;
    // The field rows the columns were built from (the defaults when the type has none and they were not written).
    QList<TFieldRow> FieldRows;

    // ---- The machine ----
    // Reads the top-level type's field rows (a window whose columns are fixed reads only captions).
    virtual void LoadFieldDefinitions();
    void ArrangeQueryFields();
    void ApplyColumnDefinitions();
    void RefreshQuery();
    void button_findClick(QObject* sender);
    // The find dialog's pop-up: the value list of a text column of the top-level type.
    void FindFormDialogPopupWindow(QString& value, QString& id, QString& fieldName);
    // The statement the list was last opened on, ORDER BY included.
    TSqlFragment ListStatement() const { return m_statement; }
    // Reads QyFieldName's rows into FieldRows (nothing else).
    void ReadFieldRows();

    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormClose(TCloseAction& action) override;
    void FormActivate() override;

protected:
    // ---- What a window supplies ----
    // The rows stored for a top-level type that has none.
    virtual QList<TFieldRow> DefaultFieldRows() const = 0;
    // Whether this window, for this user, may store the default rows (a read-only window never does).
    virtual bool MayWriteFieldRows() const { return false; }
    // The select head the list runs on for the current field rows ("SELECT ... FROM ... ").
    virtual QString BuildBaseSelect() const;
    // Fills FieldsData, PrintFields and MasterPrintFields (all emptied before) and the sort lists.
    virtual void BuildColumnDefinitions() = 0;
    // Runs at the start of every RefreshQuery (the workspace builds its duplicate checks here).
    virtual void BeforeRefresh() {}
    // Runs after the rights were read and before the tree loads (rules, buttons).
    virtual void PrepareShow() {}
    // The top-level statement of the tree: all types or the user's own.
    virtual bool ShowsAllTypes() const;

    const TTypeTreeWorkspaceSetup& Setup() const { return m_setup; }
    // A column name is used in SQL only when the listed table has it.
    bool IsListColumn(const QString& name) const;
    // "SELECT <lead>, the field rows' columns not among them, then the table's
    // other columns FROM <table> ". placed: the names the lead columns arrive
    // under (an aliased column counts by its alias).
    QString SelectWithFieldRows(QStringList lead, QStringList placed, const QStringList& tableColumns,
                                const QString& table) const;
    // A volume field row's caption where the volume windows keep it: the generic
    // columns' in MasterFieldCaptions, the number's and the title's in the two given.
    static void RecordVolumeCaption(const QString& field, const QString& caption, QString& idCaption,
                                    QString& titleCaption);
    // Fills column definition entry index (nothing outside the array).
    void SetColumn(int index, const QString& field, const QString& caption, int width, const QString& kind,
                  const QString& findType, bool visible, bool required = false);
    // Fills one entry of a print list (data set "M").
    static void SetPrintField(const TPrintFieldsArray& list, int index, const QString& field, const QString& caption,
                              bool single, bool row);
    // The columns of the field rows from entry 1 on: the number counted and the
    // numbers summed in the footer, the sort choices, and each row in PrintFields
    // and MasterPrintFields as asked; onCaption is told each row's caption.
    // Answers the last entry filled.
    int SetFieldRowColumns(const QList<TFieldRow>& rows, bool print, bool masterPrint,
                           const std::function<void(const QString& field, const QString& caption)>& onCaption);
    // The audit columns after entry last (the verifier's two first when withVerify),
    // in the print lists as asked. Answers the last entry filled.
    int SetAuditColumns(int last, bool withVerify, bool print, bool masterPrint);
    // A list that only browses: the record buttons hidden and unlinked, the
    // navigation shown, printing linked while a chooser is registered.
    void MakeBrowseOnly();
    void ShowPlaceholder(bool inFront);
    // The condition the list starts with: the find dialog, or nothing listed without a tree.
    virtual void StartCondition();
    // Shows the find dialog and takes its condition; false when it was cancelled
    // (at the start that lists nothing).
    bool RunFindDialog(bool atStart);
    void ShowFindText();

private:
    void setupTree();
    void loadTopLevel();
    void pickStartType();
    void treeExpanding(QTreeWidgetItem* node);
    void treeChange(QTreeWidgetItem* node);
    void writeDefaultRows();
    void openFieldRows();

    TTypeTreeWorkspaceSetup m_setup;
    QStackedWidget* m_gridStack;
    TSqlFragment m_statement;
};
