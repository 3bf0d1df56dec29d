#pragma once
// TQXQuery: the record set of every workspace, list window, pop-up list and
// record editor. It runs its statement with bound values, holds the rows it has
// read (reading on in blocks as the grid scrolls), shows them to the grids as a
// table model, keeps a current row and an edit buffer, and runs the window's
// rules and handlers around adding and editing.
//
// It is the front of four parts, each in its own files: the rows, fields,
// cursor and block reading (TQXRowSet, QXRowSetUnit.h); the table model the
// grids see (TQXTableModel, QXTableModelUnit.h); the locks, insert rules,
// checks, held-back changes and the one write path (TQXRecordRules,
// QXRecordRulesUnit.h); and the focus, colours and enabling of the window's
// controls through the binding the framework installs (QXControlBindingUnit.h,
// with QXQueryControlsUnit.cpp). QXQuerySaveUnit.cpp holds the save, delete
// and verify steps around the rules.
#include "BackgroundQueryUnit.h"
#include "QXFunRecords.h"
#include "QXControlBindingUnit.h"
#include "QXRowSetUnit.h"
#include "QXTableModelUnit.h"
#include "SqlFragmentUnit.h"
#include "QXTypes.h"
#include <QHash>
#include <QSet>
#include <QDate>
#include <QMetaType>
#include <QPointer>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
class TQXRecordRules;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// What the query asks of a grid that shows it. Grids derive from it; a widget
// that does not is only enabled and disabled.
class TQXGridLink {
public:
    virtual ~TQXGridLink() = default;
    // Loads the user's stored layout and merges it into the shared column definitions.
    virtual void LoadLayoutIntoColumns(const TFieldsDataArray& fields) {}
    virtual void SetColWidthChange(bool on) {}
    // Marks the grid's column settings as to be applied again.
    virtual void ClearSettingsApplied() {}
    virtual void ApplyColumnSettings() {}
    virtual bool SumListActive() const { return false; }
    virtual void RecalcSums() {}
    // Stores the user's changed column layout (a form's manager calls it when the form goes).
    virtual void StoreColumnLayout() {}
};

// What the query asks of the window's data source.
class TQXDataSourceLink {
public:
    virtual ~TQXDataSourceLink() = default;
    virtual void SetActiveColor(bool on) = 0;
};

// What the query asks of a data-aware control: the data set and the field it
// shows (the data set through the control's data source).
class TQXFieldLink {
public:
    virtual ~TQXFieldLink() = default;
    virtual QObject* LinkedDataSet() const = 0;
    virtual QString LinkedField() const = 0;
};

// The rows, the fields and the cursor are a TQXRowSet (QXRowSetUnit.h) that
// the record set holds and reads on as rows are asked for; the grids see it
// through the table model it derives from (QXTableModelUnit.h).
class TQXQuery : public TQXTableModel, private TQXRowSetListener {
    Q_OBJECT

public:
    explicit TQXQuery(QObject* owner = nullptr);
    ~TQXQuery() override;

    // ---- Statement -------------------------------------------------------
    QString DatabaseName() const { return m_rowSet.DatabaseName(); }
    void SetDatabaseName(const QString& name);
    // The statement and the values of its "?" placeholders. Changing it closes the query.
    void SetSql(const QString& sql, const QVariantList& values = {});
    QString SqlText() const { return m_rowSet.Sql(); }
    QVariantList SqlValues() const { return m_rowSet.SqlValues(); }

    QString TableName() const { return m_tableName; }
    // Another name replaces the statement with "SELECT  *  FROM  " + name; the same name changes nothing.
    void SetTableName(const QString& name);
    int TableType = 0; // kept; nothing depends on it

    // ---- Published properties -------------------------------------------
    QString ActiveControl;
    TSqlType SqlType = urSql_Server;
    TQXControlColour ColorOnFocus;
    bool ActiveStatus = false;
    // Each assignment appends one status; the lists exist from their first assignment.
    void SetStatusEditValue(const QString& status);
    void SetStatusEditEndValue(const QString& status);
    const QStringList* StatusEditValues() const { return m_statusEdit ? &*m_statusEdit : nullptr; }
    const QStringList* StatusEditEndValues() const { return m_statusEditEnd ? &*m_statusEditEnd : nullptr; }

    TQXQuery* QyMaster() const { return m_master; }
    void SetQyMaster(TQXQuery* master) { m_master = master; }
    TQXQuery* QyDetail() const { return m_detail; }
    void SetQyDetail(TQXQuery* detail) { m_detail = detail; }
    QString KeyValue;
    QString DetailTable;
    QString DetailDError;
    QString StatusMsg;
    bool UpDateTable = false;
    bool NotEdit = false;

    // The plain grid and the data grid that show the record set.
    QObject* DBGride() const { return m_plainGrid; }
    void SetDBGride(QObject* grid) { m_plainGrid = grid; }
    QObject* DBNGride() const { return m_dataGrid; }
    void SetDBNGride(QObject* grid) { m_dataGrid = grid; }
    QObject* QXDS() const { return m_dataSource; }
    void SetQXDS(QObject* dataSource) { m_dataSource = dataSource; }

    // ---- Public run-time fields -----------------------------------------
    QString YearMonthValue;  // "YYYYMM"
    QString LocalDateValue;  // "YYYYMMDD"
    QString UserNameValue;
    QString WorkDateValue;
    // The program's own change: the next save runs no checks and no status lock.
    bool SystemChange = false;
    // The next deletion asks no question.
    bool SkipDeleteConfirm = false;
    bool CollectCheckMessages = false;
    QString CheckMessages;
    // Saves and deletions are held back for ApplyUpdates.
    bool PostOnly = false;
    bool LastSaveOk = false;
    bool ApplyBySql = false;
    QString StatusFieldName;
    QString VerifierFieldName;
    QString VerifyDateFieldName;
    TQueryChildOpen ChildOpen;
    // Rows read per block; the first block is read when the query opens.
    int FetchBlockSize = 256;
    // Rows a long list with a fast first block holds at most (0: every row read); see TQXRowSet.
    void SetWindowRows(int rows) { m_rowSet.WindowRows = rows; }
    const TQXRowSet& RowSet() const { return m_rowSet; }
    // With a sorted statement the first block is read with a LIMIT, so the
    // database can hand over the first screen without sorting the whole result;
    // the rest is read, on scrolling, by the same statement with an OFFSET.
    // The order must be total (end it with a key); rows already held are
    // recognised by KeyField and not listed twice.
    void SetFastFirstBlock(bool on, const QString& keyField = {});

    // ---- Shared records ---------------------------------------------------
    void SetFieldsData(const TFieldsDataArray& fields) { m_fieldsData = fields; }
    void SetCheckData(const TCheckDataArray& checks) { m_checkData = checks; }
    void SetInsertData(const TInsertDataArray& rules) { m_insertData = rules; }
    void SetEditData(const TEditDataArray& values) { m_editData = values; }
    const TFieldsDataArray& FieldsData() const { return m_fieldsData; }
    const TCheckDataArray& CheckData() const { return m_checkData; }
    const TInsertDataArray& InsertData() const { return m_insertData; }
    const TEditDataArray& EditData() const { return m_editData; }

    // ---- The window's handlers --------------------------------------------
    std::function<void(TQXQuery*)> BeforeInsert;
    std::function<void(TQXQuery*)> AfterInsert;
    std::function<void(TQXQuery*)> OnNewRecord;
    std::function<void(TQXQuery*)> BeforeEdit;
    std::function<void(TQXQuery*)> BeforePost;
    std::function<void(TQXQuery*)> BeforeDelete;
    std::function<void(TQXQuery*)> AfterOpen;
    std::function<void(TQXQuery*)> AfterScroll;
    std::function<void(TQXQuery*, const Exception&, TUpdateKind, TUpdateAction&)> OnUpdateError;
    // Drops every handler above (a window that is being destroyed).
    void ClearHandlers();

    // ---- Opening and closing ---------------------------------------------
    // The component's open: layout, definitions, grids, messages (see the .cpp).
    void OpenQuery();
    void CloseQuery();
    // The plain open and close of the record set; a failure raises EDBEngineError.
    void Open();
    void Close();
    bool GetActive() const { return m_state != dsInactive; }
    bool Active() const { return GetActive(); }
    void SetActive(bool on) { on ? Open() : Close(); }
    bool IsOpening() const { return m_opening; }
    TDataSetState State() const { return m_state; }
    bool Inserting() const { return m_state == dsInsert; }
    bool Editing() const { return m_state == dsEdit; }
    bool InEditOrInsert() const { return m_state == dsEdit || m_state == dsInsert; }

    // Applied by OpenQuery; public for the grids and tests.
    void ApplyLayoutToColumns();
    void ApplyColumnDefinitions();
    // Grids other than Tag 1 are disabled while a record is added or edited.
    void SetGridsEnabled();

    // ---- Rows and the current row ------------------------------------------
    int RecordCount() const { return m_rowSet.RowCount(); } // rows held so far
    bool IsEmpty() const { return m_rowSet.IsEmpty(); }
    bool AllRowsRead() const { return m_rowSet.AllRead(); }
    // Reads every remaining row.
    void FetchAll();
    // One column of the whole list in its order; rows not yet read come from the
    // database by that column alone, which is much cheaper than reading them all.
    QStringList ListedTexts(const QString& field);
    // The number of rows of the whole result, counted by the database while rows remain unread.
    qint64 TotalRecordCount();
    // The database's count of the list by its own statement, as the footers learn it.
    void NoteRowCount(qint64 rows) { m_rowSet.NoteRowCount(rows); }
    // The footers are counting the list: it need not count itself. A long list
    // without them counts itself in the background soon after it has opened,
    // so that every row has its position (the grid's scroll bar the whole range).
    void NoteRowCountComing() { m_countComing = true; }
    bool RowCountPending() const { return bool(m_countTicket); }
    int RecNo() const { return m_rowSet.Current() + 1; } // 1-based; 0 when empty
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_rowSet.Eof(); }
    bool Bof() const { return m_rowSet.Bof(); }
    // Moves to the first row whose fields (names separated by ";") hold the values.
    bool Locate(const QString& fieldNames, const QVariantList& values, bool caseInsensitive = false);
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // ---- Fields ------------------------------------------------------------
    int FieldCount() const { return m_rowSet.FieldCount(); }
    const TQXFieldInfo& FieldInfo(int index) const { return m_rowSet.FieldInfo(index); }
    TQXFieldInfo& FieldInfo(int index) { return m_rowSet.FieldInfo(index); }
    // Exact (upper-case) name; -1 when the record set has no such field.
    int FieldIndex(const QString& name) const { return m_rowSet.FieldIndex(name); }
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    QStringList FieldNames() const { return m_rowSet.FieldNames(); }
    // A field's Tag is kept by name across openings.
    void SetFieldTag(const QString& name, int tag) { m_rowSet.SetFieldTag(name, tag); }
    // The current record's values (the edit buffer while adding or editing).
    QVariant Value(const QString& name) const;
    QVariant Value(int index) const;
    QString Text(const QString& name) const;
    QString Text(int index) const;
    bool IsNull(const QString& name) const { return Value(name).isNull(); }
    // Only while adding or editing; an empty text sets a non-text field to null.
    void SetValue(const QString& name, const QVariant& value);
    void SetValue(int index, const QVariant& value);
    void SetText(const QString& name, const QString& text);
    // The display text of a value of a field of the given type: the one conversion.
    static QString FieldText(const QVariant& value, QMetaType::Type type) { return TQXRowSet::FieldText(value, type); }
    // A text bound as a value of a column of kind "N", "C" or "D".
    static QVariant ValueForKind(const QString& kind, const QString& text);
    // The stored value of a row (0-based) as read, ignoring the edit buffer.
    QVariant RowValue(int row, int field) const;

    // ---- Record-set primitives (no database writes) --------------------------
    // Append a new row at the end of the rows held and start inserting it.
    void Append();
    // Start editing the current row.
    void Edit();
    // End the insert or edit, keeping the buffer as the row's values.
    void Post();
    // Drop the insert or edit.
    void Cancel();
    // Remove the current row from the rows held.
    void Delete();
    bool Modified() const { return m_modified; }

    // The texts and the values of the fields when editing began, in field order.
    const QStringList& StartingValues() const { return m_startingValues; }
    const QVariantList& StartingRawValues() const { return m_startingRaw; }
    // Takes the current record's texts and values as its starting values.
    void TakeStartingValues();

    // ---- Adding and editing ----------------------------------------------------
    void AddRecord();
    void EditRecord();
    bool ApplyInsertRules();
    bool ApplyInsertRule(int index, bool regenerate);
    bool RegenerateField(const QString& fieldName);
    // Cancels the insert or edit and gives the grids and the data source back their browse state.
    void CancelRecord();
    // The window's BeforePost handler, once per save: the write path calls it
    // before it writes; Post calls it only when the write path has not.
    void RunBeforePost();
    void ClearBeforePostMark() { m_beforePostDone = false; }
    bool BeforePostDone() const { return m_beforePostDone; }
    // Recomputes the data grid's sums while browsing, keeping the current row.
    void RecalcGridSums();

    // ---- Write failures ----------------------------------------------------------
    // Called by the write path when the database refused a change: the window's
    // handler, then the record is put back into editing with its true starting values.
    void HandleUpdateError(const Exception& error, TUpdateKind kind, TUpdateAction& action);

    // ---- Focus and colour of the window's controls ------------------------------
    // Found among the owner's widgets by name, tag and field, and reached
    // through the control binding the framework installs (QXControlBindingUnit.h).
    QObject* Owner() const { return m_owner; }
    void FocusActiveControl();
    // Focuses the owner's data-aware control (Tag 0, 2, 500 or 502) that shows the field.
    bool FocusFieldControl(const QString& fieldName);
    void ColourActiveControl();
    void SetDataSourceActiveColor(bool on);

    // ---- Registry of open record sets ---------------------------------------------
    static QList<TQXQuery*> OpenQueries(const QString& databaseName = {});
    // Closes every open record set of the connection and lets go of its reading connections.
    static void CloseAllQueries(const QString& databaseName);
    // Lets go of the spare reading connections kept for a connection.
    static void ReleaseReaderConnections(const QString& databaseName);

    // ---- Checks, saving, deletion and status locks ----------------------------
    // A record is saved, deleted and verified only through these. Every write
    // goes through one path: generated INSERT, UPDATE and DELETE statements with
    // bound values on TableName, keyed by the table's primary key (an UPDATE also
    // by the starting values of the columns it changes, a DELETE by those of
    // all its columns, so a change made by another workstation in between is
    // found), inside one transaction scope (a savepoint when the caller holds
    // one already). A save holds the table's other writers off while it runs
    // the duplicate checks once more and writes.

    // The check statement whose question the user last answered with yes.
    QString LastAskedCheck;

    bool LastOperationDone() const { return LastSaveOk; }

    // Checks and writes the record being added or edited. A refusal shows its
    // box and aborts silently; a database failure raises (the record stays in
    // edit); a record deleted meanwhile gives its warning and stays in edit;
    // LastSaveOk is true only once the write succeeded. With PostOnly the
    // change is held back for ApplyUpdates.
    void SaveRecord();
    // Status locks, the question, the window's BeforeDelete handler, then the
    // row with its details (DetailTable by KeyValue) in one transaction, or
    // held back with PostOnly.
    void DeleteRecord();
    // Sets status, verifier and date of the current record without locks or checks.
    void VerifyRecord(const QString& status);
    // The status locks of a delete: a refusal shows its box and aborts silently.
    void CheckDeleteLocks();
    // Inside a write's transaction: holds the master's stored row for share, so
    // that its deletion or a change of its status waits for the write (or the
    // write for them), and gives the master-check message when that row is gone
    // (adding) or its stored status no longer lets a detail be added or
    // changed; empty when the write may go on, or there is no stored master.
    QString HoldMasterRow(bool adding) const;
    // For the next save only: the row of table whose keyColumn holds key is
    // held for share inside the write's transaction too, and the save is
    // refused with refusal when that row is gone (the volume of a new loan,
    // the type a volume moves to). Names come from the code.
    void RequireRowOnce(const QString& table, const QString& keyColumn, const QVariant& key, const QString& refusal);
    // The record set's text for a row that another workstation deleted.
    static inline const QString RowGoneText = QStringLiteral("该记录已被其它用户删除或在其它窗口被删除");
    // The master check's text when there is no master row to add under.
    static inline const QString MasterMissingText = QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录");
    // Required fields, numbers and dates, then the check records; true when the record may be saved.
    bool CheckRecord();
    // Empty when the check is skipped (its key field missing, an empty value with SkipWhenEmpty).
    TSqlFragment BuildCheckStatement(int index, bool* changed);
    // The primary key of TableName compared with the record's starting values
    // (its current values while inserting); empty when there is no key to use.
    TSqlFragment BuildKeyCondition() const;
    // The primary-key columns of TableName that are fields of the query; empty when one is missing.
    QStringList KeyFields() const;
    // Writes the record being inserted or edited; false (after its message) when
    // the record is gone or the insert cannot be found again; a database failure raises.
    bool SaveBySql(const TSqlFragment& condition, bool editing);
    // Deletes the current record, with its details, in one transaction.
    bool DeleteBySql(const TSqlFragment& condition);
    // Changes held back by PostOnly, written together in one transaction; a
    // failure writes none of them, puts the rows back and raises.
    void ApplyUpdates();
    // Drops the held-back changes and puts the rows back as they were. CancelRecord
    // does this too unless ApplyBySql is set on a dialect other than urStandard
    // (with ApplyBySql and PostOnly it does it again).
    void CancelUpdates();
    int PendingUpdateCount() const;
    bool UpdatesPending() const { return PendingUpdateCount() > 0; }
    // The status of the current record (field STATUS) and whether this query's lists allow it.
    QString RecordStatus() const;
    bool StatusAllowed(const QString& status) const;
    // A date typed under the program's date format (year, month and day
    // separated by DateSeparator; month and day alone for this year); a year of
    // one or two digits falls within the hundred years from referenceYear - 70
    // (referenceYear 0: this year).
    static bool TextToDateValue(const QString& text, QDate* date, int referenceYear = 0);

signals:
    void StateChanged(TDataSetState state);
    // The current row moved (0-based; -1 when empty).
    void CurrentRowChanged(int row);

private:
    void RowsAboutToBeRead(int first, int last) override;
    void RowsRead() override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved() override;
    void RowsChanged(int first, int last) override;
    const TQXRowSet& ModelRows() const override { return m_rowSet; }
    int EditedRow() const override { return InEditOrInsert() ? m_rowSet.Current() : -1; }
    QVariant EditedValue(int field) const override { return m_buffer.value(field); }
    void SetEditedValue(int field, const QVariant& value) override { SetValue(field, value); }
    void FetchMoreRows() override { fetchBlock(FetchBlockSize); }
    // Locate's comparison as a condition on the list's fields; empty when the database could match otherwise.
    TSqlFragment locateCondition(const QList<int>& fields, const QVariantList& values, bool caseInsensitive) const;
    bool fetchBlock(int count) { return m_rowSet.FetchBlock(count); }
    void setState(TDataSetState state);
    void startRowCount(quint64 opened);
    void abandonRowCount();
    void moveTo(int row, bool fireScroll = true);
    void doAfterScroll();
    void childReopen();
    void hookBeforeInsert();
    void hookBeforeEdit();
    QVariant& bufferValue(int index);

    QPointer<QObject> m_owner;
    TQXRowSet m_rowSet{this};
    QString m_tableName;
    std::optional<QStringList> m_statusEdit;
    std::optional<QStringList> m_statusEditEnd;
    QPointer<TQXQuery> m_master;
    QPointer<TQXQuery> m_detail;
    QPointer<QObject> m_plainGrid;
    QPointer<QObject> m_dataGrid;
    QPointer<QObject> m_dataSource;

    TFieldsDataArray m_fieldsData;
    TCheckDataArray m_checkData;
    TInsertDataArray m_insertData;
    TEditDataArray m_editData;

    TBackgroundTicket m_countTicket;
    quint64 m_openings = 0; // a count answers the opening that asked for it only
    bool m_countComing = false;
    TDataSetState m_state = dsInactive;
    bool m_opening = false;
    int m_disableCount = 0;
    bool m_scrollPending = false;

    QVariantList m_buffer;
    bool m_modified = false;
    QStringList m_startingValues;
    QVariantList m_startingRaw;
    bool m_keepStartingValues = false;
    bool m_beforePostDone = false;

    // The rules, the checks and the write path (QXRecordRulesUnit.h).
    friend class TQXRecordRules;
    void cancelUpdatesOnCancel();
    void endDeleteRecord();
    std::unique_ptr<TQXRecordRules> m_rules;
};
