#pragma once
// The slot field dialog ("字段选择窗口"): edits the definition row of one slot
// of a top-level archive type (which generic column, its caption, its input
// kind, sorting and repeat warning) and writes it at once; a cleared caption
// removes the slot's row. The field settings window opens it from a slot
// button, presets the members from the slot's row and reads them back after
// modal result 1 to redraw the slot.
//
// TSelectArchiveFieldForm works on the volumes' definitions,
// TSelectArchiveDetailFieldForm on the documents' ("DETAIL_" columns); the
// entries, checks and messages are the same.
#include "FieldDefinitionStoreUnit.h"
#include "PickDialogUnit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TQXComboBox;
class TQXEdit;

class TSelectArchiveFieldForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSelectArchiveFieldForm(QWidget* parent = nullptr);

    // In: the slot's row (empty for a slot without one). Out after result 1: what was written,
    // or after a removal an empty column and "未定义".
    QString ColumnName;
    QString DisplayName;
    QString FieldType;
    QString FindType;
    QString FieldWidth;
    QString DisplayWidth;
    // In only.
    QString ArchiveTypeId;
    QString SlotNumber; // "1" .. "21"
    int RepeatWarning = 0;

    TQXEdit* QXEdit1;          // the caption, at most 12 bytes
    TQXComboBox* QXComboBox1;  // the column list; a typed text is allowed
    TQXComboBox* QXComboBox2;  // the input kind
    QCheckBox* CheckBox1;      // offered for sorting; the caller ticks it from the row
    QCheckBox* CheckBox2;      // warn about repeated values; text columns only
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    const TFieldDefinitionKind& Kind() const { return m_kind; }

    // The handlers (public so that tests can drive them as the buttons do).
    void FormShow();
    void QXComboBox1Change(const QString& text);
    void Button_okClick();

protected:
    TSelectArchiveFieldForm(const TFieldDefinitionKind& kind, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void removeSlot(const TFieldDefinitionStore& store);
    void saveSlot(const TFieldDefinitionStore& store, const QString& caption);
    // A refusal: the box, then the focus to the control when it can take it.
    void refuse(const QString& text, QWidget* focus);

    const TFieldDefinitionKind& m_kind;
    bool m_presetting = false;
};

class TSelectArchiveDetailFieldForm : public TSelectArchiveFieldForm {
    Q_OBJECT
public:
    explicit TSelectArchiveDetailFieldForm(QWidget* parent = nullptr);
};
