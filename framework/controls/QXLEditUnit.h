/*
 * Gives a line edit a caption panel whose width, text and colours are set through the edit, and
 * makes typing depend on a read-only and a direct-input flag. The bound class replaces the hook
 * that combines these flags and adds its link's read-only state, so the setters of the base work
 * for both. Caption, hint, colour and font are read back from the label itself, with no second
 * copy to keep in step.
 */
#pragma once
// The light twins of the combo edits: a caption label at the right edge in place of
// the button, no glyph, no button event and no input-method handling.
#include "QXEditUnit.h"
#include <QLabel>

class TQXLCustomComboEdit : public TQXEditCore {
    Q_OBJECT
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
    Q_PROPERTY(QString ButtonCaption READ ButtonCaption WRITE SetButtonCaption)
    Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE SetButtonColor)
    Q_PROPERTY(QFont ButtonFont READ ButtonFont WRITE SetButtonFont)

public:
    explicit TQXLCustomComboEdit(QWidget* parent = nullptr);

    // Tells the flag, not whether typing is possible: with direct input off the edit is locked
    // although this returns false.
    bool ReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool on) override;
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }
    // Kept for the forms that set it; the light edits do not act on it.
    QKeySequence ClickKey() const { return m_clickKey; }
    void SetClickKey(const QKeySequence& key) { m_clickKey = key; }

    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    QString ButtonHint() const { return m_label->toolTip(); }
    void SetButtonHint(const QString& hint) { m_label->setToolTip(hint); }
    QString ButtonCaption() const { return m_label->text(); }
    void SetButtonCaption(const QString& caption);
    QColor ButtonColor() const;
    void SetButtonColor(const QColor& color);
    QFont ButtonFont() const { return m_label->font(); }
    void SetButtonFont(const QFont& font) { m_label->setFont(font); }

    QWidget* ButtonPanel() const { return m_panel; }
    QLabel* ButtonLabel() const { return m_label; }

protected:
    void PlaceButton();
    // Sets the line edit's own read-only state from the flags; it must run after a change to one
    // of them.
    virtual void ApplyEditReadOnly();
    void KeyPress(char16_t& key) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // In the bound edit this is true while the link is not editing, whatever SetReadOnly was
    // given.
    bool m_readOnly = false;
    bool m_directInput = true;

private:
    QKeySequence m_clickKey;
    // SetButtonWidth keeps it at 0 or above.
    int m_buttonWidth = 21;
    QWidget* m_panel;
    QLabel* m_label;
};

class TQXLComboEdit : public TQXLCustomComboEdit {
    Q_OBJECT
public:
    explicit TQXLComboEdit(QWidget* parent = nullptr) : TQXLCustomComboEdit(parent) {}
};

class TQXLDBComboEdit : public TQXLCustomComboEdit, public TFieldBound {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TQXLDBComboEdit(QWidget* parent = nullptr);
    // The link's flag alone; an edit locked only because the link is not editing is not reported
    // here.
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
