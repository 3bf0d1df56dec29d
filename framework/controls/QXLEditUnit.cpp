/*
 * Implements a line edit with a caption label at its right edge, and a variant bound to a data
 * field. Whether the user can type is worked out by ApplyEditReadOnly from separate flags, so
 * SetReadOnly and SetDirectInput change their flag first and then call it. The bound edit lets its
 * data link drive one of those flags and hands keys, focus and text changes to its binding.
 */
#include "QXLEditUnit.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

TQXLCustomComboEdit::TQXLCustomComboEdit(QWidget* parent)
    : TQXEditCore(parent, true, TImeRule::Untouched), m_clickKey(QKeySequence(Qt::ALT | Qt::Key_Down))
{
    SetDialogKeysOwned(true);
    m_panel = new QWidget(this);
    m_panel->resize(21, 17);
    m_label = new QLabel(m_panel);
    m_label->setGeometry(0, 2, 21, 17);
    QFont labelFont = m_label->font();
    labelFont.setPointSizeF(font().pointSizeF());
    m_label->setFont(labelFont);
    m_label->setAutoFillBackground(true);
    SetButtonColor(Color());
    resize(width(), 21);
    PlaceButton();
}

void TQXLCustomComboEdit::PlaceButton()
{
    const int w = m_buttonWidth;
    const int frame = hasFrame() ? 2 : 0;
    // A width of 0 or 1 hides the panel and drops the text margin. At 21 the margin is 23, which
    // keeps the text from running under the label.
    m_panel->setVisible(w > 1);
    m_panel->setGeometry(width() - w - frame, frame, w, height() - 2 * frame);
    m_label->setGeometry(0, 2, w, std::max(0, m_panel->height() - 2));
    setTextMargins(0, 0, w > 1 ? w + 2 : 0, 0);
}

void TQXLCustomComboEdit::ApplyEditReadOnly() { setReadOnly(m_readOnly || !m_directInput); }

void TQXLCustomComboEdit::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    ApplyEditReadOnly();
}

void TQXLCustomComboEdit::SetDirectInput(bool on)
{
    m_directInput = on;
    ApplyEditReadOnly();
}

void TQXLCustomComboEdit::SetButtonWidth(int width)
{
    if (width == m_buttonWidth)
        return;
    // Only a visible edit refuses a button that would cover it; before showing, a width of that
    // size is still taken.
    if (isVisible() && width >= this->width())
        return;
    m_buttonWidth = std::max(0, width);
    PlaceButton();
}

void TQXLCustomComboEdit::SetButtonCaption(const QString& caption)
{
    m_label->move(m_label->x(), 2);
    m_label->setText(caption);
}

QColor TQXLCustomComboEdit::ButtonColor() const { return m_label->palette().color(QPalette::Window); }

void TQXLCustomComboEdit::SetButtonColor(const QColor& color)
{
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::Window, color);
    m_label->setPalette(pal);
}

void TQXLCustomComboEdit::KeyPress(char16_t& key)
{
    if (key == 13 || key == 27) {
        SendDialogKey(this, key == 13 ? Qt::Key_Return : Qt::Key_Escape);
        // Both keys are sent on to the dialog, but only Enter is used up here; Escape goes on to
        // the base handler.
        if (key == 13) {
            key = 0;
            return;
        }
    }
    TQXEditCore::KeyPress(key);
}

void TQXLCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    TQXEditCore::focusInEvent(event);
    if (!m_directInput)
        deselect();
}

void TQXLCustomComboEdit::resizeEvent(QResizeEvent* event)
{
    TQXEditCore::resizeEvent(event);
    const int minimum = ComboEditMinimumHeight(font());
    // The resize brings its own resizeEvent, which places the button, so this pass ends here.
    if (height() < minimum) {
        resize(width(), minimum);
        return;
    }
    PlaceButton();
}

// ---- TQXLDBComboEdit ----------------------------------------------------------------

TQXLDBComboEdit::TQXLDBComboEdit(QWidget* parent)
    : TQXLCustomComboEdit(parent), TFieldBound(new TFieldDataLink(this)), m_binding(this, m_link)
{
    // The bound edit starts locked; OnEditingChange unlocks it once the link is editing.
    m_readOnly = true;
    ApplyEditReadOnly();
    m_link->OnDataChange = [this] { m_binding.Load(); };
    m_link->OnEditingChange = [this] {
        m_readOnly = !m_link->Editing();
        ApplyEditReadOnly();
    };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_binding.TextChanged(text); });
}

void TQXLDBComboEdit::SetReadOnly(bool on)
{
    // The wish is kept in the link, because m_readOnly follows the editing state here and would be
    // overwritten at its next change.
    m_link->ReadOnly = on;
    ApplyEditReadOnly();
}

void TQXLDBComboEdit::ApplyEditReadOnly() { setReadOnly(m_readOnly || !m_directInput || m_link->ReadOnly); }

void TQXLDBComboEdit::KeyPress(char16_t& key)
{
    TQXLCustomComboEdit::KeyPress(key);
    m_binding.ComboKeyPress(key, m_directInput);
}

bool TQXLDBComboEdit::KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier))
        m_link->Edit();
    return false;
}

void TQXLDBComboEdit::focusInEvent(QFocusEvent* event)
{
    m_binding.ResetOnEntry(event);
    TQXLCustomComboEdit::focusInEvent(event);
}

void TQXLDBComboEdit::focusOutEvent(QFocusEvent* event)
{
    // On a refused exit only QLineEdit's own handling runs; the focus-out steps of the classes in
    // between are passed over.
    if (m_binding.RefuseExit(event, m_directInput)) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    TQXLCustomComboEdit::focusOutEvent(event);
}
