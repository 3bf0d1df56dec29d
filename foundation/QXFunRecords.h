#pragma once
// The records through which a window tells its query, its grids, its find
// dialogs and the report run time what its data looks like and which rules
// apply to it. The arrays are handles: copying one shares the entries, so a
// window, its query and its grids see every change made through any of them.
#include "QXExceptions.h"
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

class TQXQuery;

// A reference-counted dynamic array, indexed from 0. Copies share one store;
// SetLength resizes that store for every holder; Clear lets go of it for this
// holder only. An empty (never sized) array means "the feature is off".
template <typename T>
class TSharedArray {
public:
    TSharedArray() = default;
    TSharedArray(std::initializer_list<T> items) : m_data(std::make_shared<std::vector<T>>(items)) {}

    int Length() const { return m_data ? int(m_data->size()) : 0; }
    bool IsEmpty() const { return Length() == 0; }
    void SetLength(int length)
    {
        if (!m_data)
            m_data = std::make_shared<std::vector<T>>();
        m_data->resize(length > 0 ? size_t(length) : 0);
    }
    void Append(const T& item)
    {
        if (!m_data)
            m_data = std::make_shared<std::vector<T>>();
        m_data->push_back(item);
    }
    void Clear() { m_data.reset(); }

    // Entries are writable through any handle, as the holders share them.
    T& operator[](int index) const
    {
        if (index < 0 || index >= Length())
            throw ERangeError(QStringLiteral("Range check error"));
        return (*m_data)[size_t(index)];
    }
    bool SameAs(const TSharedArray& other) const { return m_data == other.m_data; }
    long UseCount() const { return m_data.use_count(); }

    T* begin() const { return m_data ? m_data->data() : nullptr; }
    T* end() const { return m_data ? m_data->data() + m_data->size() : nullptr; }

private:
    std::shared_ptr<std::vector<T>> m_data;
};

// The column definition of one field.
struct TFieldsData {
    QString FieldName;
    QString Caption;
    int Width = 0;           // > 0 display width; 0 default; -1 zero width, grid hides it; -2 grid hides it
    bool IsMoney = false;
    int MoneyBoxes = 0;
    QString FooterField;
    QString Footer;          // "@Sum", "@Count", a fixed text, or empty
    QString FooterFormat;
    QString Decimals;
    QString RoundRule;
    QString Kind;            // "N", "C", "D" (compared exactly)
    QString FindCaption;
    QString FindAlias;
    QString FindType;
    QString SubTable;
    QString SubColumn;
    QString SubKey;
    bool Required = false;
    QPointer<QObject> Control; // not owned; a control of the window
    bool Visible = false;
};
using TFieldsDataArray = TSharedArray<TFieldsData>;

// One compared pair of a check.
struct TCheckFieldsData {
    QString FieldName;
    QString ColumnName;
    QString OldValue;   // the field's text when editing began
    QString FixedValue; // compared instead of the field's value when not empty
    QString Kind;       // "N", "C", "D"
};

// One uniqueness or existence check run when a record is saved.
struct TCheckData {
    std::array<TCheckFieldsData, 11> Fields;
    QString Message;
    QString FillFields;
    QString KeyField;
    // Appended after the compared pairs; its "?" placeholders take ExtraValues in order.
    QString ExtraCondition;
    QVariantList ExtraValues;
    bool InSystemChange = false;
    QPointer<QObject> FocusControl; // not owned; a control of the window
    QString SelectHead;             // "SELECT ... WHERE "; empty: skipped
    bool IsDuplicateCheck = false;
    bool SkipWhenEmpty = false;
    bool AskInstead = false;
};
using TCheckDataArray = TSharedArray<TCheckData>;

// One rule that fills a field of a new record.
struct TInsertData {
    QString FieldName;
    QString Caption;
    // Counters: a further condition on the rows whose maximum is taken; its
    // "?" placeholders take ConditionValues in order.
    QString Condition;
    QVariantList ConditionValues;
    int Digits = 0;
    QString Value;
    QPointer<TQXQuery> SourceDataSet; // not owned
    QString Kind;   // "A", "T", "L", "B", "C", "Y", "M", "D" (any case)
    QString Prefix;
    // Counters: a second table (named by the code) whose numbers the counter also counts on
    // from, so that a number handed out in one table is never one the other already holds.
    QString CountAlsoIn;
};
using TInsertDataArray = TSharedArray<TInsertData>;

// One value written into a field each time editing of a record begins.
struct TEditData {
    QString FieldName;
    QString Note; // filled by no part of the program
    QString Value;
};
using TEditDataArray = TSharedArray<TEditData>;

// One field that a report template may name.
struct TPrintFields {
    QString FieldName;
    QString Caption;
    QString DataSetLetter;
    bool InBraces = false;
    bool InBrackets = false;
};
using TPrintFieldsArray = TSharedArray<TPrintFields>;

// One comparison that a find dialog offers.
struct TFindConnectTypeName {
    QString Operator;
    QString Caption;
};
using TFindConnectTypeNameArray = TSharedArray<TFindConnectTypeName>;

// One key pair of the child re-open.
struct TFieldName {
    QString FieldName;  // field of the master query
    QString ColumnName; // column of the child statement
    QString Kind;       // "N", "C", "D"
};

// The child re-open after each scroll of a query.
struct TQueryChildOpen {
    std::array<TFieldName, 11> Keys;
    QString BaseStatement;      // ends where the key conditions start (for example "... WHERE ")
    QVariantList BaseValues;    // values of placeholders in the base statement
    QPointer<TQXQuery> DataSet; // not owned
    bool Active = false;
};
