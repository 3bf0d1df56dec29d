#pragma once
// TRecordListDialog: a pick dialog over a list of stored rows, with an input
// line above the list bound to the current row. It holds what the value list
// editors and the template title editor share: the input row, the record set
// with its data source and grid, the buttons every such list has and their
// keys (F6 edit, F7 delete, F8 save, F9 cancel, F12 close), the rules that the
// dialog is not left while a row is being changed and that OK needs a row, and
// the rights and state colours of a list the user may change.
//
// A subclass lays out its buttons, then calls ConnectListButtons; it connects
// the buttons of its own and supplies the show steps (ShowSteps).
#include "PickDialogUnit.h"
#include "QXFunRecords.h"
#include <QColor>
#include <functional>

class QLabel;
class QPushButton;
class TQXDataSource;
class TQXDBEdit;
class TQXNDBGrid;
class TQXQuery;

class TRecordListDialog : public TPickDialog {
    Q_OBJECT

public:
    ~TRecordListDialog() override;

    QLabel* Label1;
    TQXDBEdit* QXDBEdit1;
    TQXNDBGrid* DBGrid;
    TQXQuery* Query;
    TQXDataSource* DS;
    QPushButton* button_edit = nullptr;
    QPushButton* button_delete = nullptr;
    QPushButton* button_save = nullptr;
    QPushButton* button_cancel = nullptr;
    QPushButton* button_Ok = nullptr;
    QPushButton* button_close = nullptr;

    // The show steps; run once, on the first show, or by the caller before it.
    void FormShow();

    void button_cancelClick();
    // Closes with OK on the current row; without one it warns and stays.
    void button_OkClick();

    // Closing is refused while a row is being added or changed.
    void done(int result) override;

protected:
    explicit TRecordListDialog(QWidget* parent);

    // A refusal has shown its box already; it ends here, as the application's handler would end it.
    static void Quietly(const std::function<void()>& step);
    // A column definition of the list.
    static TFieldsData Definition(const QString& field, const QString& caption, const QString& kind, bool required,
                                  bool visible);

    // The shared buttons' data source links, clicks and keys, and OK on a double click.
    void ConnectListButtons();
    // A click on the button runs the step, quietly.
    void ConnectButton(QPushButton* button, std::function<void()> step);
    // Every right, and the colours of browsing, focus and editing.
    void ApplyListRights(const QColor& browse, const QColor& focus, const QColor& edit);
    // The values the record set fills in for the user and the working date.
    void SetSessionValues(const QString& userName, const QString& workDate, const QColor& focus);

    virtual void ShowSteps() = 0;
    // The button a function key presses (no modifier); none: the key is not the dialog's.
    virtual QPushButton* ButtonForKey(int key) const;
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Holds QXDBEdit1; a subclass may put a second line on the same spot.
    QWidget* m_inputArea;

private:
    bool m_shown = false;
};
