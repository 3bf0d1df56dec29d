#pragma once
// TArchiveTypeForm: the administrator's window for the tree of archive types,
// at most four levels under the root "档案类别". The selected type is the
// query's one row; a new type gets the next three-digit id and the next order
// number under its parent, a new top-level type its five report templates in
// the same transaction, and a deleted type takes its templates, field rows and
// value lists with it.
#include "QXDFormUnit.h"
#include <QString>

class QLabel;
class QTreeWidgetItem;
class TQXDBEdit;
class TQXTreeView;
class TQXQuery;
struct TListPrintout;

class TArchiveTypeForm : public TQXDForm {
    Q_OBJECT
public:
    explicit TArchiveTypeForm(QWidget* owner = nullptr);

    QWidget* Panel2; // holds the tree; disabled while a type is added or edited
    TQXTreeView* QXTreeView;
    TQXDBEdit* QXDBEdit1; // ARCHIVE_TYPE_NAME
    TQXDBEdit* QXDBEdit2; // NOTE
    TQXDBEdit* QXDBEdit3; // ORDER_ID
    TQXDBEdit* QXDBEdit4; // EDIT_NAME
    TQXDBEdit* QXDBEdit5; // EDIT_DATE
    TQXDBEdit* QXDBEdit6; // CREATE_NAME
    TQXDBEdit* QXDBEdit7; // CREATE_DATE

    // The selected node and its id; "G001" for the root or no node.
    QString SelectedTypeId;
    QTreeWidgetItem* SelectedNode = nullptr;

    void FormShow() override;
    void FormActivate() override;
    void button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    // "打印F11": the type list, with outline numbers or with a running number.
    void button_printClick(QObject* sender);

    // The type list for printing, in memory only (never written).
    TQXQuery* QyPrint;
    // Appends the named type (when a name is given) and then, recursively, the
    // types under parentId, each prefixed by the indent and, when numbered, its
    // place among its siblings ("1.", with blanks that line the names up).
    void ListTypesForPrint(const QString& indent, bool numbered, int listNumber, const QString& note,
                           const QString& parentId, const QString& name);
    // The list as printed: numbered names, or plain names after a running number.
    TListPrintout TypeListPrintout(bool numbered);

    // Reopens the query on the selected type unless it shows it already or is being edited.
    void LoadSelectedType();
    void QXTreeViewExpanding(QTreeWidgetItem* node);
    void QXTreeViewChange(QTreeWidgetItem* node);

private:
    void defineColumns();
    void buildFields(QWidget* parent);
    void treeFollowsSave(bool inserted, const QString& id, const QString& name);
    void putBackUnsavedInsert(const QVariantList& values);

    void clearPrintList();
    int m_printRow = 0;
    int m_idRule = -1;
    int m_orderRule = -1;
};

// Opens the archive type window, owned by the main window (not yet shown).
QWidget* CreateArchiveTypeForm(QWidget* owner);
