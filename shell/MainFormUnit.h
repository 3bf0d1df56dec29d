#pragma once
// The main window: the menu that is the table of the system's functions, the
// tool bar, the desktop of icons and the status bar. Every workspace and
// dialog of the system is opened from here through one pattern.
#include "LendingStoreUnit.h"
#include "SqlFragmentUnit.h"
#include "WorkstationStoreUnit.h"
#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TMainForm;
class TQXMain;

// ---- Routines of the main window -------------------------------------------

// The condition of the loans the reminder counts.
TSqlFragment OverdueLoanCondition(const QDate& workingDate);
QString OverdueQuestion(const QDate& workingDate, int count);

// The display word for detail records: program (1, 3) cut before "查询管理",
// "档案明细资料" when that is empty.
QString LoadDetailRecordWord();

// "YYYY年MM月DD日".
QString ChineseDateText(const QDate& date);

// ---- Windows the menu opens ------------------------------------------------------

// What an opener may tell a window before it is shown: the overdue reminder
// opens the lending query on the loans due before the working date (an
// invalid date: no preset). The window turns it into its own condition.
struct TWindowPreset {
    QDate OverdueBefore;
};

// Builds the window of a menu entry, owned by the main window, with the preset
// of its opener (empty from the menu).
// A workspace is a top-level window named by its window name ("ArchiveForm" ...)
// that carries its set-up TQXChild; the main window shows it, frees it on close
// and enters it in "打开的窗口". "AboutForm" gives a dialog, shown modally and freed.
using TWindowFactory = std::function<QWidget*(TMainForm* owner, const TWindowPreset& preset)>;
// Windows join the menu as the parts of the program that hold them are linked
// in (their library registers them at start-up): a menu entry whose window has
// no factory stays disabled. Names: "ArchiveTypeForm", "ArchiveForm",
// "QueryArchiveDetailForm", "QueryArchiveLendForm", "IntoArchiveForm",
// "CompanyForm", "UserForm", "PasswordChangeForm", "DeleteDataForm", "AboutForm".
void RegisterWindowFactory(const QString& windowName, TWindowFactory factory);
bool HasWindowFactory(const QString& windowName);

// ---- The window ------------------------------------------------------------------

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The window manager: the open workspaces, the exit guard, the single copy.
    TQXMain* QXMain;

    // Menu items (their object names are the item names).
    QMenu* ArchiveMenu;
    QMenu* SystemMenu;
    QMenu* HelpMenu;
    QMenu* OpenWindowMenu; // the fourth item, "打开的窗口" while workspaces are open
    QAction* MenuArchiveType;
    QAction* N13;
    QAction* N1;
    QAction* N24;
    QAction* EXCEL1;
    QAction* N16;
    QAction* USERMENU;
    QAction* CHANGEPASSWORDMENU;
    QAction* N5;
    QAction* N22;
    QAction* N7;
    QAction* N10;
    QAction* N6;
    QAction* N11;
    QAction* N28;
    QAction* N26;
    QAction* EXITMENU;
    QAction* F11;
    QAction* N2;

    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QToolButton* ToolButton4;
    QToolButton* ToolButton5;

    QFrame* Panel1;
    QLabel* Image1;
    QFrame* PanelMain;
    QFrame* PanelShow;
    QFrame* PanelArchives;
    QLabel* Image17;
    QLabel* Image13;
    QLabel* Image22;
    QLabel* Image20;
    QLabel* Image8;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();

    // The workspace commands.
    void MenuArchiveTypeClick(QAction* sender);
    void N13Click(QAction* sender);
    void N1Click(QAction* sender);
    void N24Click(QAction* sender);
    void EXCEL1Click(QAction* sender);
    void N16Click(QAction* sender);
    void USERMENUClick(QAction* sender);
    void CHANGEPASSWORDMENUClick(QAction* sender);
    void N7Click(QAction* sender);
    // The commands run in place.
    void N10Click();
    void N5Click();
    void N22Click();
    void N6Click();
    void N11Click();
    void N28Click();
    void N26Click();
    void EXITMENUClick();
    void F11Click();
    void N2Click();

    // The document query's menu entry and tool button show the document word
    // (DetailQueryProgramName); they follow every change of it.
    void ShowDetailRecordWord();

    // Enables the entries whose windows are registered.
    void UpdateCommandStates();

    // The overdue reminder of the first show.
    void RemindOverdueLoans();

    // The open workspaces, as the window manager keeps them.
    bool IsExclusiveOpen() const;
    int OpenFormCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TRightKind { Program, AdminOnly, None };
    struct TWorkspaceEntry {
        QAction* Item = nullptr;
        QString WindowName;
        QString Group;
        QString Program;
        TRightKind Right = TRightKind::Program;
    };

    void buildMenu();
    void buildToolBar();
    void buildDesktop();
    void buildStatusBar();
    void layoutDesktop();
    void loadBackgroundPicture(const QString& path);
    // The one workspace pattern of the menu.
    void openWorkspace(const TWorkspaceEntry& entry, QAction* sender);
    // True when the workspace was open and is in front again.
    bool reactivateWorkspace(const QString& windowName);
    bool checkRight(const TWorkspaceEntry& entry);
    // Shows the workspace through its manager and enters it in the open-window list.
    void showWorkspace(const QString& windowName, QWidget* form, QAction* handler, const QString& caption);
    void refuseProgram(const QString& program);
    void IconDoubleClicked(QLabel* icon);
    TWorkspaceEntry entryOf(QAction* item) const;

    QList<TWorkspaceEntry> m_entries;
    QHash<QLabel*, QAction*> m_icons;
    bool m_shown = false;
};

extern TMainForm* MainForm;
