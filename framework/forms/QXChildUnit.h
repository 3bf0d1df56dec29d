#pragma once
// TQXChild: the per-form manager every workspace, record editor and pop-up list
// carries. It reads the user's rights for the form's program, spreads the
// run-time colours, fonts and SQL dialect over the form's controls, moves the
// focus on Enter and the arrow keys, refuses to close the form while one of its
// data sets is being edited, closes the data sets and stores the grid layouts
// when the form goes, places a workspace over the main window and reports the
// form's showing, minimising and closing to the window manager.
#include "QXFileUnit.h"
#include "RightsStoreUnit.h"
#include "QXTypes.h"
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class TQXQuery;
class QKeyEvent;

// ---- Messages from the forms to the window manager ----------------------------

enum TFormMessage { fmShow = 0, fmHide = 1, fmClose = 2 };

// The system commands a form's window receives (compared exactly).
inline constexpr quint32 ScMinimize = 0xF020;
inline constexpr quint32 ScMaximize = 0xF030;
inline constexpr quint32 ScRestore = 0xF120;

// Carries the forms' messages to the main window. They are always posted: the
// window manager sees them after the form has finished its own handling, in
// posting order.
class TQXFormMessages : public QObject {
    Q_OBJECT
public:
    static TQXFormMessages* Instance();
    void Post(TFormMessage message, qint64 id);
    // The program's main window (set by the window manager); nullptr when there is none.
    static QWidget* MainForm();
    static void SetMainForm(QWidget* form);
    // A new id for a form, never 0 or -1.
    static qint64 NewFormId();

signals:
    void FormMessage(int message, qint64 id);

private:
    using QObject::QObject;
    QPointer<QWidget> m_mainForm;
};

enum TMoveOption { moEnter = 1, moUpDn = 2 };

class TQXChild : public QObject {
    Q_OBJECT
public:
    // One per form: a second raises EInvalidOperation "TQXChild控件只能有一个".
    explicit TQXChild(QWidget* form);
    ~TQXChild() override;

    bool EnterMove = true;
    int Options = moEnter | moUpDn;
    bool EditNoBeep = true; // kept; the Enter character always reaches the control
    bool MainMenuChange = false;
    bool NotTopShow = false;
    QString DataBaseName;
    TSqlType SqlType = urStandard;
    QColor Color = Qt::black;
    QColor LabelColor = Qt::black;
    QColor EditColor = Qt::black;
    QColor ColorOnFocus = Qt::black;
    QString Language;

    // The form's own handlers; the manager's run around them.
    std::function<void(QKeyEvent*)> OnKeyDown;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnDestroy;
    std::function<void()> OnShow;
    // Runs at the first show before the form's own handler (the form's late set-up steps).
    std::function<void()> BeforeFirstShow;

    // Once, from the form's creation, after the properties are set.
    void Setup();

    void GetProgramRights(const QString& groupName, const QString& programName, TProgramRights& rights,
                          const QString& userId);
    QString ReadRight(const QString& userId, int groupId, int index, int programId);
    void WriteRight(const QString& userId, int groupId, const QString& value, int index, int programId);

    // Shows and places the form over the main window; answers the form's id, 0 when showing failed.
    qint64 ShowChildForm(int mode);
    // Colours, fonts and dialect over the form's components (those not yet done when onlyNew is set).
    void ApplyFormSettings(QWidget* form, bool onlyNew = false);
    // A system command the form's window receives.
    void FormWndProc(quint32 command);

    // The close check: data sets (Tag 0) not editing, then the form's own handler;
    // on success the close message is posted once.
    bool FormCloseQuery();
    bool CheckNotEditing(TQXQuery* dataSet);
    // Closes the data sets, stores the grid layouts, then runs the form's own handler (once).
    void FormDestroy();

    void HideMainBars() {}
    void ShowMainBars();

    QWidget* Form() const { return m_form; }
    qint64 FormId() const { return m_id; }
    bool ShownOnce() const { return m_shownOnce; }
    int ShowMode() const { return m_showMode; }
    // Where the last ShowChildForm put the form; the top it is given back when restored.
    int RestoreTop() const { return m_top; }
    int RestoreLeft() const { return m_left; }

    static TQXChild* Of(const QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool formKeyDown(QKeyEvent* event);
    void formShow();
    void moveFocus(bool forward);
    void post(TFormMessage message);

    QPointer<QWidget> m_form;
    qint64 m_id = -1;
    bool m_setUp = false;
    bool m_shownOnce = false;
    bool m_destroyed = false;
    int m_showMode = 0;
    int m_top = 0;
    int m_left = 0;
};
