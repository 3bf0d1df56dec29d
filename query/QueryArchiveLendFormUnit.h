#pragma once
// TQueryArchiveLendForm: "档案借阅记录查询管理窗口", the query window over
// loans (QX_ARCHIVE_LEND_TABLE, alias A) joined to their volumes (alias B),
// listed over the type tree with fifteen fixed columns and one of four fixed
// orders. Loans not returned are coloured as in the lending list. From the
// current loan it opens the volume read-only and the volume's documents
// (read-only), and prints through the template chooser. It changes no data.
// Report templates bind to its names: the window is "QueryArchiveLendForm",
// its record set "Query".
//
// The start-up reminder opens it on the overdue loans: it sets
// PresetOverdueBefore to the working date before the window is shown, and the
// window lists the loans not returned whose due date lies before that date.
#include "DBGridEh.h"
#include "FindConditionUnit.h"
#include "LendingStoreUnit.h"
#include "PrintHandOffUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <QDate>
#include <functional>

class QPushButton;
class TQueryArchiveLendForm;


class TQueryArchiveLendForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TQueryArchiveLendForm(QWidget* owner = nullptr);
    ~TQueryArchiveLendForm() override;

    QPushButton* SpeedButton1; // "档案资料": the volume
    QPushButton* SpeedButton2; // the volume's documents (caption: the document word)

    // Set by the opener before showing: list the overdue loans instead of asking the find dialog.
    QDate PresetOverdueBefore;

    QString ArchiveIdCaption;
    QString ArchiveNameCaption;

    // The caption of a volume column as the field rows of all types give it.
    QString FindFieldCaption(const QString& column);
    // The four orders; cancel keeps the current one.
    void ChooseSort();
    void button_findClick(QObject* sender);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void button_printClick(QObject* sender);
    TPrintHandOff PrintHandOff() const;
    void DBGrid1ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) const;

    // The captions of the current top-level type's volume columns; the columns stay as built.
    void LoadFieldDefinitions() override;

protected:
    QList<TFieldRow> DefaultFieldRows() const override { return {}; }
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void PrepareShow() override;
    void StartCondition() override;

private:
    void statusPopup(QString& value, QString& fieldName, TPickedCondition& condition);
    void setButtons();

    // The captions found at creation; the volume columns keep them for the window's life.
    QString m_idColumnCaption;
    QString m_nameColumnCaption;
};

QWidget* CreateQueryArchiveLendForm(QWidget* owner);
