#pragma once
// The pop-up window of the plain grid's memo and picture cells: one for the
// whole program, created by the first click and kept.
#include "QXQueryUnit.h"
#include <QDialog>
#include <QPointer>

class QPlainTextEdit;
class QLabel;

class TFormMemo : public QDialog {
    Q_OBJECT

public:
    static TFormMemo* Instance();
    static bool Exists();

    QPlainTextEdit* DBMemo1;
    QLabel* DBImage1;

    // Shows the current record's picture of a field.
    void BindPicture(TQXQuery* dataSet, const QString& fieldName);
    // Shows the current record's text of a field; typing writes it into the
    // record (putting the data set into editing first) when editable.
    void BindMemo(TQXQuery* dataSet, const QString& fieldName, const QFont& font, bool editable);
    void ClearBindings();
    TQXQuery* BoundDataSet() const { return m_dataSet; }
    QString BoundField() const { return m_field; }

private:
    TFormMemo();
    void bindTo(TQXQuery* dataSet, const QString& fieldName);
    void memoEdited();

    QPointer<TQXQuery> m_dataSet;
    QString m_field;
    bool m_memoBound = false;
    bool m_loading = false;
};
