#pragma once
// TQXRecordRules: a record set's rules around its writes, and its one write
// path. The status locks of adding, editing and deleting; the insert rules that
// fill a new record; the field and check records run before a save (and the
// duplicate checks once more inside the write); the rows a write must hold;
// the writes themselves — generated INSERT, UPDATE and DELETE statements with
// bound values on the table, keyed by its primary key and the starting values,
// in one transaction scope — and the changes held back for ApplyUpdates.
// It works on the current record of the record set that owns it (TQXQuery,
// whose public members say what each step does).
#include "QXQueryUnit.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <vector>

class QSqlQuery;

class TQXRecordRules {
public:
    explicit TQXRecordRules(TQXQuery& query) : m_query(query) {}
    TQXRecordRules(const TQXRecordRules&) = delete;
    TQXRecordRules& operator=(const TQXRecordRules&) = delete;

    // ---- Status locks (a refusal shows its box and aborts silently) ----------
    void CheckInsertLocks();
    void CheckEditLocks();
    void CheckDeleteLocks();
    QString HoldMasterRow(bool adding) const;
    void RequireRowOnce(const QString& table, const QString& keyColumn, const QVariant& key, const QString& refusal);
    // Holds the rows asked for the next save; the refusal of the first one gone.
    QString HoldRequiredRows() const;
    void ClearRequiredRows() { m_requiredRows.clear(); }

    // ---- Insert rules ---------------------------------------------------------
    bool ApplyInsertRules();
    bool ApplyInsertRule(int index, bool regenerate);
    bool RegenerateField(const QString& fieldName);
    // Notes the values the rules generated, to generate a taken one again.
    void NoteGeneratedValues();
    void ClearGeneratedValues() { m_generatedValues.clear(); }

    // ---- Checks ---------------------------------------------------------------------
    // The check records' values when editing begins, and their clearing when adding.
    void SnapshotCheckValues();
    void ClearCheckValues();
    bool CheckRecord();
    TSqlFragment BuildCheckStatement(int index, bool* changed);
    void ClearAcceptedChecks() { m_acceptedChecks.clear(); }
    // The buffer's texts: no NUL in any, and each within its schema column's width.
    bool FieldWidthsFit();
    // A date field takes a typed date as a date; any other field the text.
    void SetFieldText(const QString& name, const QString& text);

    // ---- Keys and the write path ---------------------------------------------------
    QStringList KeyFields() const;
    TSqlFragment BuildKeyCondition() const;
    bool SaveBySql(const TSqlFragment& condition, bool editing);
    bool DeleteBySql(const TSqlFragment& condition);
    // The record being saved, or the current row with its details, held back for ApplyUpdates.
    void HoldBackSave(bool inserting);
    void HoldBackDelete();
    void ApplyUpdates();
    void CancelUpdates();
    int PendingCount() const { return int(m_pending.size()); }
    // Forgets the held-back changes (the record set closes).
    void DropPending() { m_pending.clear(); }

    // Shows the refusal's box and aborts silently.
    [[noreturn]] static void Refuse(const QString& text);
    // The upper-cased names of the table's columns.
    static QStringList TableColumns(const QString& connection, const QString& table);

private:
    struct TPendingChange {
        TUpdateKind Kind = ukModify;
        QString Table;
        QStringList Fields;   // the query's field names when the change was made
        QVariantList Before;  // starting values (modify, delete)
        QVariantList After;   // new values (insert, modify)
        int Row = -1;         // where a deleted row stood
        QString DetailTable;  // details deleted with the row
        QString DetailKey;
        QVariant DetailKeyValue;
        QString DetailName;
        QStringList Keys;     // the primary-key fields
    };
    enum class TWriteResult { Written, RowMissing, NotFoundAgain };
    struct TRequiredRow {
        QString Table;
        QString KeyColumn;
        QVariant Key;
        QString Refusal;
    };

    static inline const QString CheckFailedText = QStringLiteral("数据库操作过程发生错误");

    QString masterStatusRefusal(const QString& status, bool adding) const;
    bool runCheck(const TSqlFragment& statement, QSqlQuery& query, bool* found);
    // A taken value that an insert rule generated, generated again and checked:
    // 0 not generated again, 1 generated again (*found tells), -1 the check failed.
    int regenerateTaken(int index, QSqlQuery& query, TSqlFragment* statement, bool* found);
    // A violated check: its message (or the collected messages) and focus, or
    // its question; true when the user lets the record be saved all the same.
    bool AcceptViolation(int index, const TSqlFragment& statement);
    // The duplicate checks inside the write: the index of the one still
    // violated (*violated its statement), -1 when none, or CheckStatementFailed.
    static constexpr int CheckStatementFailed = -2;
    int RecheckDuplicates(TSqlFragment* violated);
    QString counterValue(const TInsertData& rule, bool* ok);
    TPendingChange MakeChange(TUpdateKind kind) const;
    void addDetails(TPendingChange& change) const;
    // *reread: the inserted row as the database holds it; *detailsFailed: the details' delete failed.
    TWriteResult writeChange(const TPendingChange& change, QVariantList* reread, bool* detailsFailed);

    TQXQuery& m_query;
    std::vector<TPendingChange> m_pending;
    std::vector<TRequiredRow> m_requiredRows;    // for the next save
    QHash<QString, QString> m_generatedValues;  // field -> text an insert rule gave it
    QSet<QString> m_acceptedChecks;             // questions answered yes during the save under way
};
