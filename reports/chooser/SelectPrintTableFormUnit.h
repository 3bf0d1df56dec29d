#pragma once
// TSelectPrintTableForm: "打印报表选择窗口", the template chooser every printing
// list window opens. It lists the templates of the caller's catalogue index,
// prints or previews the chosen one through the report run time over the caller's
// record sets, opens the template editor to add or change one, deletes one, and
// exports the caller's list to Excel. New, change and delete need the caller's
// 编辑 right (or an administrator); the full-page switch holds for every user and
// only an administrator sets it.
//
// The template editor is a separate unit that registers here; until it does, new
// and change stay disabled. Preview uses the run time's preview window and stays
// disabled while the program has none.
#include "PickDialogUnit.h"
#include "PrintCatalogueUnit.h"
#include "QXExcelUnit.h"
#include "QXFunRecords.h"
#include <QColor>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
#include "QXQueryUnit.h"
class TReportPreview;
class TReportRunTime;

// What the template editor is given when the chooser opens it.
struct TTemplateEditorCall {
    TPrintFieldsArray PrintFields;
    QString PrintType; // "M" or "MD"
    QString PrintIndex;
    QString TemplateTable;
    QString PrintID; // the template to change; empty for a new one
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    QPointer<TQXQuery> DefaultDataSet;
    QString CompanyName;
    QString DatabaseName;
    QString WorkDate;
    QString ImeName;
    QString UserName;
    QColor BrowseColor;
    QColor FocusColor;
    QColor EditColor;
};
// Shows the editor modally over owner; its saving obeys CatalogueHasRoom.
using TTemplateEditorOpener = std::function<void(const TTemplateEditorCall& call, QWidget* owner)>;
TTemplateEditorOpener& TemplateEditorOpener();

class TSelectPrintTableForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSelectPrintTableForm(QWidget* parent = nullptr);
    ~TSelectPrintTableForm() override;

    // ---- Set by the caller before showing -------------------------------------------------
    QString PrintIndex;
    int TemplateKind = 0; // 1: a new template is "M", 2: "MD"
    TPrintFieldsArray PrintFieldsM;
    TPrintFieldsArray PrintFieldsMD;
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    QString TemplateTable;
    QPointer<TQXQuery> DefaultDataSet;
    TExcelFieldArray ExcelFields;
    TExcelFieldArray ExcelTitles;
    bool ExcelNumbered = false;
    // The caller's 编辑 right: new, change and delete.
    bool EditRight = false;
    TQXExcel* QXExcel; // DataSet (the list's query; none: no export) and ReportName

    // ---- Components --------------------------------------------------------------------------
    QGroupBox* RadioGroup;
    QCheckBox* CheckBox1;
    QPushButton* button_Add;
    QPushButton* button_Edit;
    QPushButton* Button_Delete;
    QPushButton* Button_Pre;
    QPushButton* Button_Print;
    QPushButton* Button_Excel;
    QPushButton* Button_Close;
    TReportRunTime* ReportRunTime1;

    // The catalogue rows of the index, as listed.
    const QList<TCatalogueEntry>& Entries() const { return m_entries; }
    QStringList Titles() const;
    QString SelectedTitle() const;
    void SelectTitle(const QString& title);

    void FormShow();
    void FillTemplateList();
    // Reads the catalogue again and lists it.
    void RefreshCatalogue();
    bool LocateTemplate(const QString& title);
    // The current entry's template into the run time.
    bool LoadTemplate();

    // The handlers; a refusal shows its warning and ends the step.
    void Button_PrintClick();
    void Button_PreClick();
    void button_AddClick();
    void button_EditClick();
    void Button_DeleteClick();
    void Button_ExcelClick();
    void CheckBox1Click();

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class TOutput { Print, Preview };
    void output(TOutput kind);
    bool mayChangeTemplates() const;
    void openEditor(const QString& type, const QString& printId);
    void updateButtons();

    QScrollArea* m_scroll;
    QVBoxLayout* m_radioLayout;
    QList<QRadioButton*> m_radios;
    QList<TCatalogueEntry> m_entries;
    int m_current = -1;
    bool m_shown = false;
};
