#pragma once
// TQueryArchiveDetailForm: the query window over documents, captioned with the
// document word + "查询窗口". It lists the documents (QX_ARCHIVE_DETAIL_TABLE,
// alias A) of every volume (alias B) whose type lies in the selected node's
// subtree, with the columns, footers, find fields and sort choices of the
// top-level type's document field rows. It changes no data and writes no
// field rows: a type without rows is shown with the default columns in memory.
// From the current document it opens the volume read-only, the document's
// electronic documents and pictures (read-only), and prints through the
// template chooser. Report templates bind to its names: the window is
// "QueryArchiveDetailForm", its record set "Query".
#include "PrintHandOffUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <functional>

class QPushButton;
class TQueryArchiveDetailForm;

class TQueryArchiveDetailForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TQueryArchiveDetailForm(QWidget* owner = nullptr);

    QPushButton* SpeedButton1; // "档案资料": the volume
    QPushButton* SpeedButton2; // "电子文档资料"
    QPushButton* SpeedButton3; // "图片资料"

    QString DocumentIdCaption;
    QString DocumentTitleCaption;

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void button_printClick(QObject* sender);
    // What the template chooser gets.
    TPrintHandOff PrintHandOff() const;

protected:
    QList<TFieldRow> DefaultFieldRows() const override;
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void PrepareShow() override;

private:
    void storeFieldCaption(const QString& field, const QString& caption);
    void setButtons();
    void openList(QPushButton* button, bool pictures, const QString& emptyMessage);
};

QWidget* CreateQueryArchiveDetailForm(QWidget* owner);
