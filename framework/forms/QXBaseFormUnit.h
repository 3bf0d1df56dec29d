#pragma once
// TQXBaseForm: the base of the windows that carry a per-form manager. It fills
// the manager from the run-time values, names the inputs' input method,
// refreshes the working date, reports its window's minimising and restoring to
// the manager, frees itself when closed and prepares a form's query and data
// source. Also the buttons of the tool-bar and pop-up forms.
#include "ImeUnit.h"
#include "QXChildUnit.h"
#include "QXFunRecords.h"
#include <QAction>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <initializer_list>

class TQXQuery;
class TQXDataSource;
class QBoxLayout;
class QEventLoop;

using TClickEvent = std::function<void(QObject* sender)>;

// A tool-bar button. Clicking it runs OnClick with the button as sender.
class TQXToolButton : public QAction {
    Q_OBJECT
public:
    TQXToolButton(const QString& name, const QString& caption, QObject* parent);
    TClickEvent OnClick;
};

// A bit button of the pop-up forms. Clicking it runs OnClick with the button as sender.
class TQXBitButton : public QPushButton {
    Q_OBJECT
public:
    TQXBitButton(const QString& name, const QString& caption, QWidget* parent);
    TClickEvent OnClick;
};

// The press of a function key: only a button that is enabled, visible and has a
// handler counts; its handler runs with the form as sender. True when it ran.
bool PressButton(TQXToolButton* button, QObject* sender);
bool PressButton(TQXBitButton* button, QObject* sender);

// One bit button of a pop-up form's button row: the member it lands in, its
// object name, caption and first enabled state.
struct TBitButtonSpec {
    TQXBitButton** Field;
    const char* Name;
    const char* Caption;
    bool Enabled;
};
// Makes the buttons on the panel and puts them in the row, in the order given.
void AddBitButtons(QWidget* panel, QBoxLayout* row, std::initializer_list<TBitButtonSpec> buttons);

// The buttons the function keys press in every form: F3 OK, F5 add, F6 edit,
// F7 delete, F8 save, F9 cancel, F10 find, F11 print, F12 close. A form
// without one of them leaves it empty.
template <class TButton>
struct TFunctionKeyButtons {
    TButton* Ok = nullptr;
    TButton* Add = nullptr;
    TButton* Edit = nullptr;
    TButton* Delete = nullptr;
    TButton* Save = nullptr;
    TButton* Cancel = nullptr;
    TButton* Find = nullptr;
    TButton* Print = nullptr;
    TButton* Close = nullptr;

    // Presses the key's button as PressButton does; true when its handler ran.
    bool Press(int key, QObject* sender) const
    {
        switch (key) {
        case Qt::Key_F3: return PressButton(Ok, sender);
        case Qt::Key_F5: return PressButton(Add, sender);
        case Qt::Key_F6: return PressButton(Edit, sender);
        case Qt::Key_F7: return PressButton(Delete, sender);
        case Qt::Key_F8: return PressButton(Save, sender);
        case Qt::Key_F9: return PressButton(Cancel, sender);
        case Qt::Key_F10: return PressButton(Find, sender);
        case Qt::Key_F11: return PressButton(Print, sender);
        case Qt::Key_F12: return PressButton(Close, sender);
        default: return false;
        }
    }
};

// What every form's manager takes from the run-time values: the database, the
// language, the colours and the SQL kind.
void FillChildDefaults(TQXChild* child);
// The run-time values a form's record set fills in: the working date and its
// year and month, the user, the focus colour and the SQL kind.
void SetSessionValues(TQXQuery* query);
// The program's rights on a data source (the one right "编辑" governs adding,
// editing and deleting) and the colours of its states.
void ApplyProgramRights(TQXDataSource* dataSource, const TProgramRights& rights);

enum TCloseAction { caNone, caHide, caFree, caMinimize };

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The window kind of a form: one with an owner is kept above it by the window system.
Qt::WindowType OwnedWindowType(QWidget* owner);

class TQXBaseForm : public QWidget {
    Q_OBJECT
public:
    // A form with an owner is a top-level window of its own above it. Creation
    // refreshes the working date from the server (tests without a connection
    // set a server clock first).
    explicit TQXBaseForm(QWidget* owner = nullptr);
    ~TQXBaseForm() override;

    TQXChild* QXChild;
    TQXSetForm* QXSetForm;

    QString ProgramGroupName;
    QString ProgramName;
    TProgramRights FormRights;
    TProgramRights& Rights = FormRights;
    TPrintFieldsArray PrintFields;
    TPrintFieldsArray MasterPrintFields;

    bool Forwarding() const { return m_forwarding; }
    bool FontSet() const { return m_fontSet; }

    // Cuts the record sets and data sources off from the window's handlers and
    // slots. The destructor does it before the record sets close, since by then
    // the derived window is gone; a window may do it earlier in its own destructor.
    void DetachRecordSets();

    void SetupQuery(TQXQuery* query);
    void SetupDataSource(TQXDataSource* dataSource);

    // Shows the form modally and answers its modal result (mrNone when closed without one).
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // A result other than mrNone closes the form (the close can still be refused).
    void SetModalResult(int result);

    // The form's own handlers; derived forms call the inherited ones.
    virtual void FormShow();
    virtual void FormClose(TCloseAction& action);
    virtual void FormCloseQuery(bool& canClose) {}
    virtual void FormKeyDown(QKeyEvent* event) {}
    virtual void FormDestroy() {}
    virtual void FormActivate() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    // Forms shown modally over a message box must not take its closing as a new activation.
    bool ActivatedFromMessageBox() const { return m_fromMessageBox; }

private:
    void FormCreate();

    bool m_forwarding = false;
    bool m_fontSet = false;
    int m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    bool m_fromMessageBox = false;
    bool m_otherWasMessageBox = false;
};
