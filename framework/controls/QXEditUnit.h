#pragma once
// The input controls of every record editor, list window and dialog: a focus
// colour, an input kind that filters typed characters, the input-method rule
// and, for the combo edits, a button at the right edge.
//
// Colours are plain QColor values (callers convert $BBGGRR with BgrColor).
// Every control also carries an integer "Tag" property whose values mean the
// same on every form; other parts read it with property("Tag").
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaType>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include "QXColorUnit.h"

class QValidator;
#include "QXQueryUnit.h"

// Form resources store the names in this order.
enum TEditTypes { etString, etInteger, etFloat, etDate, etTime, etPhone };
enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Raised by the per-form manager on Enter; a handler that sets Value keeps the focus where it is.
using TSelectEvent = std::function<void(QObject* Sender, bool& Value)>;

// A character refused by an input kind is replaced by this code and passed on.
inline constexpr char16_t RefusedCharCode = 15;

// The character filter of the input kinds. Answers the key to pass on (RefusedCharCode when
// refused, or the locale's decimal separator for a decimal point). An integer field may get
// its maxLength raised to 11 by a minus sign.
char16_t FilterEditKey(TEditTypes kind, char16_t key, const QString& text, int selStart, int selLength,
                       int& maxLength);

// Hands Enter or Esc to the control's form first, so that its default or cancel button acts.
// The form receives a TDialogKeyEvent; one that does not accept it and is a QDialog gets the
// dialog's own handling (default button for Enter, reject for Esc).
class TDialogKeyEvent : public QEvent {
public:
    explicit TDialogKeyEvent(int key) : QEvent(EventType()), m_key(key) {}
    static QEvent::Type EventType();
    int Key() const { return m_key; } // Qt::Key_Return or Qt::Key_Escape
private:
    int m_key;
};
void SendDialogKey(QWidget* control, int key);

// The colour of an input control is its palette's base colour.
QColor InputColor(const QWidget* control);
void SetInputColor(QWidget* control, const QColor& color);

// The focus style every input control of the family carries beside its widget
// class: the form-wide Tag, the colour shown while the control has the focus and
// the one it had before, whether the colour changes at all, and the input method
// chosen for it. A control declares the Q_PROPERTY lines over these accessors;
// EnterOnce/LeaveOnce tell a real entry and exit from a pop-up's coming and
// going, ShowFocus/HideFocus do the colour part of them.
class TFocusStyle {
public:
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QColor Color() const { return InputColor(m_control); }
    void SetColor(const QColor& color) { SetInputColor(m_control, color); }
    QColor ColorOnFocus() const { return m_colorOnFocus; }
    void SetColorOnFocus(const QColor& color) { m_colorOnFocus = color; }
    QColor FocusSavedColor() const { return m_focusSavedColor; }
    void SetFocusSavedColor(const QColor& color) { m_focusSavedColor = color; }
    bool FocusColorChange() const { return m_focusColorChange; }
    void SetFocusColorChange(bool on) { m_focusColorChange = on; }
    QString ImeName() const { return m_imeName; }
    void SetImeName(const QString& name) { m_imeName = name; }

protected:
    // The control's widget part must be built: the colour it has now is kept.
    explicit TFocusStyle(QWidget* control);
    // True once per entry (a pop-up of the control's own does not count).
    bool EnterOnce(const QFocusEvent* event);
    // True once per exit that leaves the control.
    bool LeaveOnce(const QFocusEvent* event);
    // Keeps the control's colour and shows ColorOnFocus, when FocusColorChange is on.
    void ShowFocus();
    // Gives the control its kept colour back, when FocusColorChange is on.
    void HideFocus();

private:
    QWidget* m_control;
    int m_tag = 0;
    QColor m_colorOnFocus;
    QColor m_focusSavedColor;
    bool m_focusColorChange = true;
    QString m_imeName;
    bool m_entered = false;
};

// The focus colour, input kind and input-method rules shared by the line-edit members.
class TQXEditCore : public QLineEdit, public TFocusStyle {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE SetColorOnFocus)
    Q_PROPERTY(QColor FocusSavedColor READ FocusSavedColor WRITE SetFocusSavedColor)
    Q_PROPERTY(bool FocusColorChange READ FocusColorChange WRITE SetFocusColorChange)
    Q_PROPERTY(int EditType READ EditTypeCode WRITE SetEditTypeCode)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    TEditTypes EditType() const { return m_editType; }
    void SetEditType(TEditTypes kind) { m_editType = kind; }
    int EditTypeCode() const { return int(m_editType); }
    void SetEditTypeCode(int code) { m_editType = TEditTypes(code); }
    // In GBK bytes; 0 means no limit. It limits what the user types, pastes, drops or commits
    // through an input method, not texts set by the program with SetText.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int bytes) { m_maxLength = bytes < 0 ? 0 : bytes; }
    virtual bool ReadOnly() const { return isReadOnly(); }
    virtual void SetReadOnly(bool on) { setReadOnly(on); }
    // Sets the text as the program's own write (MaxLength does not cut it).
    void SetText(const QString& text);

    TSelectEvent OnSelect;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    enum class TImeRule { Text, ClearOnEntry, TakeOnEntry, Untouched };
    TQXEditCore(QWidget* parent, bool filters, TImeRule imeRule);

    // One typed character (Delphi's KeyPress): may change it, or clear it to 0.
    virtual void KeyPress(char16_t& key);
    // A key before it becomes a character; answers true when it was consumed.
    virtual bool KeyDown(QKeyEvent* event);
    virtual void DoEnter();
    virtual void DoExit();
    // The entry steps that come before the focus colour (button placing, lengths).
    virtual void BeforeEnter();
    void ImeEntryRule();
    void ImeExitRule();
    // Enter and Esc are handed to the form by the combo edits and must not reach it twice.
    void SetDialogKeysOwned(bool owned) { m_dialogKeysOwned = owned; }

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    bool m_filters;
    TImeRule m_imeRule;

private:
    void passKey(QKeyEvent* event, char16_t original, char16_t key);

    TEditTypes m_editType = etString;
    int m_maxLength = 0;
    bool m_dialogKeysOwned = false;
    bool m_programWrite = false;
    bool m_dropping = false;
    QValidator* m_lengthGuard;
};

class TQXEdit : public TQXEditCore {
    Q_OBJECT
public:
    explicit TQXEdit(QWidget* parent = nullptr);
};

// A mask edit: no input kind; the focus colour is always applied.
class TQXMEdit : public TQXEditCore {
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
public:
    explicit TQXMEdit(QWidget* parent = nullptr);
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString& mask) { setInputMask(mask); }
};

class TQXListBox : public QListWidget, public TFocusStyle {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE SetColorOnFocus)
    Q_PROPERTY(QColor FocusSavedColor READ FocusSavedColor WRITE SetFocusSavedColor)
    Q_PROPERTY(bool FocusColorChange READ FocusColorChange WRITE SetFocusColorChange)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit TQXListBox(QWidget* parent = nullptr);
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

};

// The combo boxes: editable by default (a drop-down with an edit part); the filter works
// on the edit part.
class TQXComboCore : public QComboBox, public TFocusStyle {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE SetColorOnFocus)
    Q_PROPERTY(QColor FocusSavedColor READ FocusSavedColor WRITE SetFocusSavedColor)
    Q_PROPERTY(bool FocusColorChange READ FocusColorChange WRITE SetFocusColorChange)
    Q_PROPERTY(int EditType READ EditTypeCode WRITE SetEditTypeCode)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit TQXComboCore(QWidget* parent = nullptr);
    TEditTypes EditType() const { return m_editType; }
    void SetEditType(TEditTypes kind) { m_editType = kind; }
    int EditTypeCode() const { return int(m_editType); }
    void SetEditTypeCode(int code) { m_editType = TEditTypes(code); }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int bytes);
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void KeyPress(char16_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void guardEditPart();

    TEditTypes m_editType = etString;
    int m_maxLength = 0;
    QValidator* m_lengthGuard;
};

class TQXComboBox : public TQXComboCore {
    Q_OBJECT
public:
    explicit TQXComboBox(QWidget* parent = nullptr) : TQXComboCore(parent) {}
};

// The button of the combo edits.
class TEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TEditButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An edit with a button at its right edge for values picked from a dialog.
class TQXCustomComboEdit : public TQXEditCore {
    Q_OBJECT
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(bool ButtonEnabled READ ButtonEnabled WRITE SetButtonEnabled)
    Q_PROPERTY(bool ButtonVisible READ ButtonVisible WRITE SetButtonVisible)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
    Q_PROPERTY(QString ButtonCaption READ ButtonCaption WRITE SetButtonCaption)
    Q_PROPERTY(int GlyphKind READ GlyphKindCode WRITE SetGlyphKindCode)

public:
    explicit TQXCustomComboEdit(QWidget* parent = nullptr);
    ~TQXCustomComboEdit() override;

    bool ReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool on) override;
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }
    QKeySequence ClickKey() const { return m_clickKey; }
    void SetClickKey(const QKeySequence& key) { m_clickKey = key; }

    bool ButtonEnabled() const;
    void SetButtonEnabled(bool on);
    bool ButtonVisible() const { return m_buttonVisible; }
    void SetButtonVisible(bool on) { m_buttonVisible = on; }
    int ButtonWidth() const;
    void SetButtonWidth(int width);
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);
    QString ButtonCaption() const;
    void SetButtonCaption(const QString& caption);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    TGlyphKind GlyphKind() const { return m_glyphKind; }
    void SetGlyphKind(TGlyphKind kind);
    int GlyphKindCode() const { return int(m_glyphKind); }
    void SetGlyphKindCode(int code) { SetGlyphKind(TGlyphKind(code)); }

    QWidget* ButtonPanel() const { return m_panel; }
    TEditButton* Button() const { return m_button; }
    // Presses the button: raises OnButtonClick (also when read-only or without direct input).
    void ButtonClick();

    TNotifyEvent OnButtonClick;

protected:
    virtual QPixmap DefaultGlyph() const { return {}; }
    void PlaceButton();
    virtual void ApplyEditReadOnly();
    void KeyPress(char16_t& key) override;
    bool KeyDown(QKeyEvent* event) override;
    void BeforeEnter() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    bool m_readOnly = false;
    bool m_directInput = true;

private:
    void rebuildGlyph();
    void showGlyph();

    QKeySequence m_clickKey;
    bool m_buttonVisible = true;
    QPixmap m_glyph;
    QPixmap m_builtGlyph;
    int m_numGlyphs = 1;
    TGlyphKind m_glyphKind = gkCustom;
    int m_defaultButtonWidth = 21;
    int m_buttonWidth = 21;
    QWidget* m_panel;
    TEditButton* m_button;
};

class TQXComboEdit : public TQXCustomComboEdit {
    Q_OBJECT
public:
    explicit TQXComboEdit(QWidget* parent = nullptr) : TQXCustomComboEdit(parent) {}
};

// The least height of a combo edit: the smaller text height of the system's and the
// control's font, four border widths and one pixel.
int ComboEditMinimumHeight(const QFont& font);

// The ellipsis glyph of a button of the given width (three 2 x 2 dots).
QPixmap EllipsisGlyph(int buttonWidth);

// ---- Data-aware members ---------------------------------------------------------

// The tie of a data-aware control to one field of a record set. The data source is
// a TQXDataSource (whose data set may be set or replaced later) or the record set itself.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    QObject* DataSource() const { return m_source; }
    void SetDataSource(QObject* source);
    TQXQuery* DataSet() const { return m_dataSet; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // -1 while the record set is closed or has no such field.
    int FieldIndex() const;
    bool HasField() const { return FieldIndex() >= 0; }
    QMetaType::Type FieldType() const;
    bool IsTextField() const;
    // The declared width of a text field, 0 when it is not known.
    int FieldSize() const;
    // The record set is inserting or editing.
    bool Editing() const;
    // Asks for editing; there is no automatic edit, so it holds only while the record set edits.
    bool Edit();
    bool ReadOnly = false;
    bool CanModify() const { return !ReadOnly && HasField() && Editing(); }
    // The field's value of the current record in its one text form.
    QString FieldText() const;
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Gives the field's value back to the control.
    void Reset();
    // Writes the text into the field; only while inserting or editing.
    void WriteText(const QString& text);
    // A character the field cannot hold (numbers take digits, signs, the decimal separator and exponents).
    bool IsValidChar(char16_t key) const;
    // The text is a value of the field's type (empty always is).
    bool IsValidText(const QString& text, QString* problem = nullptr) const;

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;

private:
    void attach(TQXQuery* dataSet);
    void dataChange();
    void stateChange();

    QPointer<QObject> m_source;
    QPointer<TQXQuery> m_dataSet;
    QString m_fieldName;
    bool m_editing = false;
    bool m_modified = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
};

// What the data-aware edits share: loading the field's text, writing the typed text
// back while the record is added or edited, and the check on leaving.
class TDataEditBinding {
public:
    TDataEditBinding(TQXEditCore* edit, TFieldDataLink* link);
    // The field's text into the edit (a text field also gives its width as MaxLength).
    void Load();
    // Before the bound field changes: a MaxLength taken from the field is given back.
    void ForgetFieldWidth();
    // Writes the edit's text when the link can take it.
    void TextChanged(const QString& text);
    // Esc: the field gets back the value it had when the edit last loaded it.
    void Revert();
    bool Loading() const { return m_loading; }
    // Leaving with a text that is no value of the field: the problem, else empty. A date
    // edit on a text column (dates kept as text) takes only dates too.
    QString ExitProblem() const;

    // The combo edits' share of a typed key after their own handling: a character the
    // field cannot take is refused, a change starts editing, Esc reverts.
    void ComboKeyPress(char16_t& key, bool directInput);
    // Entering the edit again starts from the record's own state.
    void ResetOnEntry(const QFocusEvent* event);
    // Leaving with a text the field cannot take: no message; true when the focus is
    // asked back (the caller then skips its own exit).
    bool RefuseExit(const QFocusEvent* event, bool directInput);

private:
    TQXEditCore* m_edit;
    TFieldDataLink* m_link;
    bool m_loading = false;
    QString m_original;
};

// The share of the bound controls: the data source and field they show, as the
// record set sees them through the field link. The control makes the link.
class TFieldBound : public TQXFieldLink {
public:
    QObject* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(QObject* source) { m_link->SetDataSource(source); }
    QString DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name)
    {
        FieldChanging();
        m_link->SetFieldName(name);
    }
    TFieldDataLink* DataLink() const { return m_link; }
    QObject* LinkedDataSet() const override { return m_link->DataSet(); }
    QString LinkedField() const override { return m_link->FieldName().toUpper(); }

protected:
    explicit TFieldBound(TFieldDataLink* link) : m_link(link) {}
    // Before another field is bound.
    virtual void FieldChanging() {}
    TFieldDataLink* m_link;
};

class TQXDBEdit : public TQXEditCore, public TFieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TQXDBEdit(QWidget* parent = nullptr);
    bool ReadOnly() const override { return m_link->ReadOnly; }
    void SetReadOnly(bool on) override;

protected:
    void KeyPress(char16_t& key) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void FieldChanging() override { m_binding.ForgetFieldWidth(); }

private:
    void applyEditable();
    TDataEditBinding m_binding;
};

class TQXDBComboEdit : public TQXCustomComboEdit, public TFieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TQXDBComboEdit(QWidget* parent = nullptr);
    bool ReadOnly() const override { return m_link->ReadOnly; }
    void SetReadOnly(bool on) override;

protected:
    void ApplyEditReadOnly() override;
    void KeyPress(char16_t& key) override;
    bool KeyDown(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void FieldChanging() override { m_binding.ForgetFieldWidth(); }

private:
    TDataEditBinding m_binding;
};

// A combo box bound to a field: its edit text is the field's text.
class TQXDBComboBox : public TQXComboCore, public TFieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TQXDBComboBox(QWidget* parent = nullptr);
    bool ReadOnly() const { return m_link->ReadOnly; }
    void SetReadOnly(bool on);

protected:
    void KeyPress(char16_t& key) override;

private:
    void load();
    void applyEditable();
    void userChanged(const QString& text);
    bool m_loading = false;
};

// The page control's guard reads the state of a record set through a data source
// or the record set itself.
TQXQuery* DataSetOf(QObject* dataSource);

// ---- Lookup controls ------------------------------------------------------------

// The rows a lookup control offers: the key and the shown text of every row of its list
// record set (a TQXDataSource or a TQXQuery).
class TLookupList : public QObject {
    Q_OBJECT
public:
    explicit TLookupList(QObject* parent = nullptr);
    QObject* ListSource() const { return m_source; }
    void SetListSource(QObject* source);
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString& name);
    // Several fields may be named with ";"; the first is shown.
    QString ListField() const { return m_listField; }
    void SetListField(const QString& name);

    const QStringList& Texts() const { return m_texts; }
    int IndexOfKey(const QString& key) const { return key.isEmpty() ? -1 : int(m_keys.indexOf(key)); }
    QString KeyAt(int index) const { return index >= 0 && index < m_keys.size() ? m_keys.at(index) : QString(); }
    void Reload();

    std::function<void()> OnListChange;

private:
    QPointer<QObject> m_source;
    QPointer<TQXQuery> m_dataSet;
    QString m_keyField;
    QString m_listField;
    QStringList m_keys;
    QStringList m_texts;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
};

// The share of the two lookup controls: the list they offer (its source, key and
// shown field) and the read-only switch of their field link.
class TLookupBound : public TFieldBound {
public:
    bool ReadOnly() const { return m_link->ReadOnly; }
    void SetReadOnly(bool on) { m_link->ReadOnly = on; }
    QObject* ListSource() const { return m_list->ListSource(); }
    void SetListSource(QObject* source) { m_list->SetListSource(source); }
    QString KeyField() const { return m_list->KeyField(); }
    void SetKeyField(const QString& name) { m_list->SetKeyField(name); }
    QString ListField() const { return m_list->ListField(); }
    void SetListField(const QString& name) { m_list->SetListField(name); }
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    TLookupBound(TFieldDataLink* link, TLookupList* list) : TFieldBound(link), m_list(list) {}
    TLookupList* m_list;
};

// The field holds the key of a row of the list; the control shows the row's list field
// and writes the picked row's key while the record is added or edited.
class TQXDBLookupComboBox : public QComboBox, public TFocusStyle, public TLookupBound {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE SetColorOnFocus)
    Q_PROPERTY(QColor FocusSavedColor READ FocusSavedColor WRITE SetFocusSavedColor)
    Q_PROPERTY(bool FocusColorChange READ FocusColorChange WRITE SetFocusColorChange)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TQXDBLookupComboBox(QWidget* parent = nullptr);
    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fill();
    void showKey();
    void picked(int index);
    bool m_loading = false;
};

class TQXDBLookupListBox : public QListWidget, public TFocusStyle, public TLookupBound {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE SetColorOnFocus)
    Q_PROPERTY(QColor FocusSavedColor READ FocusSavedColor WRITE SetFocusSavedColor)
    Q_PROPERTY(bool FocusColorChange READ FocusColorChange WRITE SetFocusColorChange)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TQXDBLookupListBox(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fill();
    void showKey();
    void picked(int row);
    bool m_loading = false;
};
