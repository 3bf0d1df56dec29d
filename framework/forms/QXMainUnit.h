#pragma once
// TQXMain: the window manager on the main window. It keeps the list of open
// workspaces and mirrors it under the main menu's "打开的窗口", answers the
// forms' messages, keeps the main window from closing while a workspace is
// open, refuses a second running copy of the program, and keeps the path of the
// desktop background picture in the settings.
#include "QXChildUnit.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLocalServer;
class QLockFile;
class QMenuBar;
class QTimer;

// One open workspace; the newest is at the head of the list.
struct TChildForm {
    qint64 Id = 0;
    bool Shown = false;
    QString FormName;
    QPointer<QAction> MenuItem;
};

// The file dialog of the background picture; answers false when cancelled. Tests replace it.
using TPictureChooser = std::function<bool(QString& path, const QString& filter)>;
TPictureChooser SetPictureChooser(TPictureChooser chooser); // empty restores the dialog
// The picture kinds offered: .bmp, .jpg and .jpeg.
extern const QString BackgroundPictureFilter;

class TQXMain : public QObject {
    Q_OBJECT
public:
    // One per main form: a second raises EInvalidOperation "TQXMain".
    explicit TQXMain(QWidget* mainForm);
    ~TQXMain() override;

    bool HideToolBar = false;
    QString DataBaseName;
    bool IsHidePanel = true;
    QPointer<QMenuBar> MainMenu;
    int MainMenuIndex = 0;
    QString ImageFile; // the settings value of the picture path; empty: no background
    bool IsExclusiveOpen = false;

    // Once, from the main form's creation: listens to the forms and checks for a running copy.
    void Start(const QString& title);

    // 1 when the workspace is open and was brought to the front, else 0.
    int ActivateOpenForm(const QString& formName);
    void RegisterChildForm(const QString& formName, qint64 id, std::function<void()> onClick, const QString& caption);

    bool CanBrowseProgram(const QString& groupName, const QString& programName, const QString& userId);
    void GetProgramRights(const QString& groupName, const QString& programName, TProgramRights& rights,
                          const QString& userId);

    QString ChooseBackground();
    void ClearBackground();
    QString LoadBackground();

    const TChildForm* FindChildByHandle(qint64 id) const;
    const TChildForm* FindChildByName(const QString& formName) const;
    bool AnyChildShown() const;
    // Newest first.
    const QList<TChildForm>& OpenForms() const { return m_children; }
    // The top-level menu item that carries the open windows.
    QAction* OpenWindowsItem() const;

    void ShowPanels();
    void HidePanels();
    void HideToolBars();
    void ShowToolBars();

    // False when another copy runs: it was told to come to the front and this copy ends.
    bool CheckSingleInstance(const QString& title);

    // One form message (the main window's handling of it).
    void MainWndProc(int message, qint64 id);

    // Keeps the main window maximised over the available area of its screen (on from Start).
    void KeepMainWindowMaximised();

signals:
    // Another copy asked this one to come to the front.
    void ActivatedByOtherCopy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(qint64 id) const;
    void removeAt(int index);
    void hideEmptyMenu();
    QWidget* findFormWindow(const QString& formName) const;
    void bringMainToFront();

    QPointer<QWidget> m_mainForm;
    QList<TChildForm> m_children;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_started = false;
    bool m_keepMaximised = false;
    QTimer* m_fitTimer = nullptr;
};
