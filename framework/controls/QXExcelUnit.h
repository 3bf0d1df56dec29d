#pragma once
// TQXExcel: copies an open data set into a new .xlsx workbook so that the user
// can go on working with a list in a spreadsheet program. The user chooses
// where the file goes (the report name is the default file name); afterwards
// the program offers to open it with the desktop's handler.
#include "QXFunRecords.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TQXQuery;
class QWidget;

// One entry of an export list. Columns: the data set's field name (empty: the
// column stays empty) and the column caption. Title and footer items: the value
// to show and its caption (may be empty). The second text is never read.
struct TExcelFieldName {
    QString FieldName;
    QString Note;
    QString Caption;
};
using TExcelFieldArray = TSharedArray<TExcelFieldName>;

// Asks where to save: answers the chosen path, or "" when the user cancels.
using TExcelSaveChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
// Opens a written workbook with the desktop's handler; false when nothing could open it.
using TExcelFileOpener = std::function<bool(const QString& path)>;
// Empty functions restore the file dialog and the desktop's handler.
void SetExcelSaveChooser(TExcelSaveChooser chooser);
void SetExcelFileOpener(TExcelFileOpener opener);

class TQXExcel : public QObject {
    Q_OBJECT

public:
    explicit TQXExcel(QObject* owner = nullptr);

    TQXQuery* DataSet() const { return m_dataSet; }
    void SetDataSet(TQXQuery* dataSet) { m_dataSet = dataSet; }
    QString ReportName;
    // Adds the row-number column "序号" as the first column.
    bool ID = false;

    void ExportToExcel(const TExcelFieldArray& columns, const TExcelFieldArray& titles,
                       const TExcelFieldArray& footers);
    void ExportToExcel(const TExcelFieldArray& columns, const TExcelFieldArray& titles)
    {
        ExportToExcel(columns, titles, TExcelFieldArray());
    }

    // Writes the workbook to the path without asking; true when the file was
    // written in full. Shows the export's messages; the caller's entry point
    // for a known path.
    bool WriteWorkbook(const QString& path, const TExcelFieldArray& columns, const TExcelFieldArray& titles,
                       const TExcelFieldArray& footers);

    // The path of the last file written, "" before the first.
    QString LastFileName() const { return m_lastFile; }

    // A report name made fit to be a file's base name (characters that no
    // file name may hold become "_").
    static QString SuggestedFileName(const QString& reportName);

private:
    bool checkSource();

    QPointer<TQXQuery> m_dataSet;
    QString m_lastFile;
};
