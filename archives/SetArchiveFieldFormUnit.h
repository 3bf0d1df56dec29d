#pragma once
// The field settings window ("字段设置窗口"): a picture of a record editor's
// layout for one top-level archive type, in which every slot's caption is a
// button that opens the slot field dialog on that slot's definition row; the
// picture follows the dialog's answer at once.
//
// TSetArchiveFieldForm sets up the volumes' slots, TSetArchiveDetailFieldForm
// the documents' (it adds "修改标题", which changes the document title word).
// An opener calls EditArchiveFields, or creates a window, assigns
// FieldDefinitions and ArchiveTypeId, shows it modally and reads FieldsChanged.
#include "FieldDefinitionStoreUnit.h"
#include "PickDialogUnit.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TQXQuery;
class TSelectArchiveFieldForm;
class TSlotPreview;

class TSetArchiveFieldForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSetArchiveFieldForm(QWidget* parent = nullptr);

    // Set by the opener: its open query over the type's rows in FIELD_ORDER order (read, never
    // closed), and the top-level type that owns them.
    TQXQuery* FieldDefinitions = nullptr;
    QString ArchiveTypeId;
    // Read by the opener: a slot dialog stored a change, so the columns built from the
    // definitions are to be rebuilt.
    bool FieldsChanged = false;
    // FieldDefinitions held rows when the window was shown.
    bool HasDefinitions = false;

    QFrame* Panel3; // the picture
    QFrame* Panel2; // the hint and the buttons
    QLabel* Label10;
    QPushButton* Button_Close;

    TSlotPreview* Preview() const { return m_preview; }
    QToolButton* SpeedButton(int slot) const;
    const TFieldDefinitionKind& Kind() const { return m_kind; }

    // The handlers (public so that tests can drive them as the window does).
    void LoadSlots();
    void SpeedButtonClick(int slot);
    // Presets a slot dialog from the slot's stored row, or with the fixed presets of slots 1, 2
    // and 21 when it has none.
    void PresetSlotDialog(TSelectArchiveFieldForm* dialog, int slot);

protected:
    TSetArchiveFieldForm(const TFieldDefinitionKind& kind, QWidget* parent);
    // The slot dialog of the window's kind.
    virtual TSelectArchiveFieldForm* CreateSlotDialog();
    void showEvent(QShowEvent* event) override;

private:
    const TFieldDefinitionKind& m_kind;
    TSlotPreview* m_preview;
};

class TSetArchiveDetailFieldForm : public TSetArchiveFieldForm {
    Q_OBJECT
public:
    explicit TSetArchiveDetailFieldForm(QWidget* parent = nullptr);

    QPushButton* BitBtn1; // "修改标题"

    void BitBtn1Click();

protected:
    TSelectArchiveFieldForm* CreateSlotDialog() override;
};

// Shows the settings window of the record kind for the top-level type modally and answers
// FieldsChanged. A user who is not a system administrator is refused with
// "只有系统管理员才能设置" and nothing is shown.
bool EditArchiveFields(TSlotRecord record, TQXQuery* fieldDefinitions, const QString& archiveTypeId,
                       QWidget* parent = nullptr);
