#pragma once
// TSelectArchivesLendForm: "档案借阅录入编辑窗口", the loans of one volume
// (QX_ARCHIVE_LEND_TABLE). It steps through the opener's volumes, colours the
// loans that are not returned, and opens the lending editor to enter a loan,
// change it and give it its return date. Report templates bind to its names:
// the window is "SelectArchivesLendForm", its record set "Query".
//
// Entry point for the archive workspace's lending button:
//
//   TLendListSetup s;
//   s.VolumeDataSet = Query;  s.VolumePrintFields = MasterPrintFields;
//   s.VolumeIdCaption = ArchiveIdCaption;  s.VolumeTitleCaption = ArchiveNameCaption;
//   s.TopTypeId = RootTypeId;
//   OpenLendingList(s, this);
//
// The list reads its own rights (program "档案借阅管理"); without the browse
// right it is not opened.
#include "DBGridEh.h"
#include "OwnerStepListFormUnit.h"
#include "QXFunRecords.h"
#include <functional>

class QLabel;

struct TLendPrintRequest;

struct TLendListSetup {
    TQXQuery* VolumeDataSet = nullptr; // the opener's volumes; the current row is the volume shown
    TPrintFieldsArray VolumePrintFields;
    QString VolumeIdCaption;
    QString VolumeTitleCaption;
    QString TopTypeId;
    // The template chooser, when there is one; without it printing stays off.
    std::function<void(const TLendPrintRequest&, QWidget* owner)> OpenTemplateChooser;
};

// What the print button hands the template chooser (master volume, detail loans).
struct TLendPrintRequest {
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    TPrintFieldsArray PrintFieldsMD;
    QString TemplateTable;
    QString PrintIndex;
    int TemplateKind = 0;
    QString ExcelReportName;
    QString ExcelRowNumberCaption;
};

// The colours of a cell of a loan row: returned loans keep theirs; a loan due on or
// before the working date is overdue ($CACAFF), one without due date is marked
// $FFD2FF; a selected cell keeps its highlight and only changes its text colour.
void ColourLendCell(const QString& returnDate, const QString& dueDate, const QString& workDate, bool selected,
                    TGridCanvas& canvas);

class TSelectArchivesLendForm : public TOwnerStepListForm {
    Q_OBJECT
public:
    explicit TSelectArchivesLendForm(const TLendListSetup& setup, QWidget* owner = nullptr);
    ~TSelectArchivesLendForm() override;

    QLabel* Label240;

    TLendListSetup Setup;
    QString ProgramGroupName = QStringLiteral("档案管理");
    QString ProgramName = QStringLiteral("档案借阅管理");
    TFieldsDataArray LendFields;
    TPrintFieldsArray LendPrintFields;
    TCheckDataArray CheckData;
    TInsertDataArray InsertData;
    TEditDataArray EditData;
    bool AutoLendNumbering = false;
    QString SortClause = QStringLiteral(" ORDER BY LEND_ID");

    // The user's rights of the list's own program into FormRights.
    void ReadRights();
    // The current volume's loans.
    void OpenLendings();
    QString VolumeRecordId() const;
    // Fills entries 41..46 of the volume print fields and answers what the chooser gets.
    TLendPrintRequest PrintRequest();

    void FormShow() override;
    void button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void Button_PrintClick(QObject* sender);
    void DBGridApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) const;

protected:
    TQXQuery* SteppedDataSet() const override { return Setup.VolumeDataSet; }
    void OpenChildren() override { OpenLendings(); }

private:
    void buildDefinitions();
    void openEditor(bool adding);
};

// Shows the lending list modally over owner and frees it. False, after
// "您没有在程序\"档案借阅管理\"中的权限", when the user may not browse it.
bool OpenLendingList(const TLendListSetup& setup, QWidget* owner);
