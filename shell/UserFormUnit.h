#pragma once
// TUserForm: the administrator's window for the users of the system, their
// rights per program and the archive types each of them may see.
#include "QXDFormUnit.h"
#include "DBGridEh.h"
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class QWidget;
class TFindSimpleFormDialog;
class TQXComboBox;
class TQXDBComboBox;
class TQXDBComboEdit;
class TQXDBEdit;
class TQXEdit;
class TQXListBox;
class TQXNDBGrid;
class TQXPageControl;
class TQXTreeView;

// The password every new user gets, a setting of the workstation ("579" when unset).
QString InitialUserPassword();
inline const QString RegInitialPassword = QStringLiteral("QXBArchivesInitialPassword");

struct TListPrintout;
class TUserForm : public TQXDForm {
    Q_OBJECT
public:
    explicit TUserForm(QWidget* owner = nullptr);

    enum { UserPage = 0, RightPage = 1, TypePage = 2 };

    TQXPageControl* PageControl1;
    QWidget* SheetUser;
    QWidget* SheetUserRight;
    QWidget* SheetCompanyRight;

    // Users page
    TQXDBEdit* QXDBEdit1;
    TQXDBEdit* QXDBEdit2;
    TQXDBComboBox* QXDBComboBox1;
    TQXDBEdit* QXDBEdit3;
    TQXNDBGrid* DBGrid1;
    TFindSimpleFormDialog* FindDialog;
    QString FindHead;
    QString FindTail;

    // Rights page
    TQXListBox* QXDBListBoxUser;
    TQXComboBox* QXDBComboBoxCompose;
    TQXListBox* QXDBListBoxProgram;
    TQXQuery* SYS_COMPOSE_TABLEQuery;
    TQXQuery* SYS_PROGRAM_TABLEQuery;
    QWidget* Panel6;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
    QCheckBox* CB1;
    QCheckBox* CB2;
    QCheckBox* CB3;
    QCheckBox* CB4;
    QCheckBox* CB5;
    QCheckBox* CB6;

    // Archive type page
    TQXTreeView* QXTreeView;
    TQXEdit* QXEdit61;
    TQXQuery* QyRight;
    TQXDataSource* DSRight;
    TQXDBComboEdit* QXComboEdit2;
    TQXDBEdit* QXDBEdit8;
    TQXDBEdit* QXDBEdit9;
    TQXNDBGrid* DBGrid2;
    TFieldsDataArray RightFieldsData;
    TCheckDataArray RightCheckData;
    TInsertDataArray RightInsertData;
    TEditDataArray RightEditData;

    // The type whose region rights are shown ("G001" when none is selected).
    QString CurrentTypeId = QStringLiteral("G001");

    // The rights page's remembered selection and flags.
    QString RightUserId;
    QString RightGroupId;
    QString RightProgramId;
    bool RightsLoaded() const { return m_loaded; }

    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction& action) override;
    void button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void button_findClick(QObject* sender);
    // The users list printout and its list preview.
    void button_printClick(QObject* sender);
    TListPrintout UserListPrintout();
    void RepUserPreview(const TListPrintout& list);

    void PageControl1Change();
    // Rights page
    void QXDBListBoxUserClick(int row);
    void QXDBListBoxProgramClick(int row);
    void QXDBComboBoxComposeClick();
    void CheckSelect();
    void checked_cancel();
    void checked_enabled();
    void BoxClick(QCheckBox* box);
    void SpeedButton3Click();
    void SpeedButton4Click();
    // Archive type page
    void QXTreeViewExpanding(QTreeWidgetItem* node);
    void QXTreeViewChange(QTreeWidgetItem* node);
    void LoadRegionRights();
    int PickRegionUser(bool alwaysShow);

    void DBGrid1ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state);

private:
    void buildUserPage();
    void buildRightPage();
    void buildTypePage();
    void defineUserColumns();
    void defineRightColumns();
    void fillUserList();
    void fillProgramList();
    void buildTree();
    QCheckBox* box(int index) const { return m_boxes[size_t(index)]; }
    void setBox(QCheckBox* box, bool ticked);
    int rightIndexOf(QCheckBox* box) const;
    void deleteUser();

    std::array<QCheckBox*, 6> m_boxes{};
    bool m_loaded = false;
    bool m_updating = false;
    bool m_userChosen = false;
    bool m_programChosen = false;
    bool m_buildingTree = false;
    bool m_treeBuilt = false;
};

// Opens the users and rights window, owned by the main window (not yet shown).
QWidget* CreateUserForm(QWidget* owner);
