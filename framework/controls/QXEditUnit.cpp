/*
 * Filters, limits and styles what the user enters into line edits, combo boxes and edits with a
 * button. A typed key goes from keyPressEvent through KeyPress to FilterEditKey, and the result is
 * passed on, replaced or dropped; committed input-method text is filtered character by character.
 * A length guard, installed as the validator, then trims additions to a GBK byte limit. Focus
 * events pass through EnterOnce and LeaveOnce, so that colours, events and input-method names
 * change once per real entry and exit. String fields hand the input-method name on to each other
 * through ComponentImeName.
 */
#include "QXEditUnit.h"
#include "QXEditCharsUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QxComponentFileUnit.h"
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <algorithm>

// ---- Rules -------------------------------------------------------------------

namespace {

// The codes every filtering kind lets through besides its own: Backspace, Enter, # $ % '.
bool IsCommonCode(char16_t c) { return c == 8 || c == 13 || c == 35 || c == 36 || c == 37 || c == 39; }

} // namespace

// Returns the code to insert: the key itself, a replacement, or RefusedCharCode. Only the two
// number kinds drop their rules for a selection from the first character; dates and times are
// checked even then. maxLength goes in and out, since an integer field may receive a limit here.
char16_t FilterEditKey(TEditTypes kind, char16_t key, const QString& text, int selStart, int selLength,
                       int& maxLength)
{
    // A selection from the first character (the whole text selected on entry) lets a
    // number field take anything: the typed key replaces it.
    const bool numberRuleApplies = selLength == 0 || selStart > 0;
    switch (kind) {
    case etString:
    case etPhone:
        return key;
    case etInteger:
        if (!numberRuleApplies)
            return key;
        // A minus gives a field without a limit one of 11 bytes, the sign and ten digits. A limit
        // already set stays as it is.
        if ((text.contains(u'-') || key == u'-') && maxLength == 0)
            maxLength = 11;
        if (key == u'-')
            return text.contains(u'-') ? RefusedCharCode : key;
        return IsCommonCode(key) || IsDigit(key) ? key : RefusedCharCode;
    case etFloat:
        if (!numberRuleApplies)
            return key;
        if (key == u'-')
            return text.contains(u'-') ? RefusedCharCode : key;
        // Comma and point both become the locale's separator: where that is a comma, typing a
        // point after 3 gives "3,", and any further comma or point is refused.
        if (key == u',' || key == u'.') {
            if (text.contains(u',') || text.contains(u'.'))
                return RefusedCharCode;
            return DecimalSeparator();
        }
        return IsCommonCode(key) || IsDigit(key) ? key : RefusedCharCode;
    case etDate:
        return IsCommonCode(key) || IsDigit(key) || key == u'-' || key == u'/' ? key : RefusedCharCode;
    case etTime:
        return IsCommonCode(key) || IsDigit(key) || key == u':' ? key : RefusedCharCode;
    }
    return key;
}

QEvent::Type TDialogKeyEvent::EventType()
{
    // registerEventType reserves a new number at each call, so the static keeps the one that all
    // dialog key events share.
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

void SendDialogKey(QWidget* control, int key)
{
    QWidget* form = control->window();
    if (!form || form == control)
        return;
    TDialogKeyEvent event(key);
    // The event starts out ignored, so only a form that accepts it explicitly stops the dialog's
    // own handling below.
    event.ignore();
    QCoreApplication::sendEvent(form, &event);
    if (event.isAccepted())
        return;
    auto* dialog = qobject_cast<QDialog*>(form);
    if (!dialog)
        return;
    if (key == Qt::Key_Escape) {
        dialog->reject();
        return;
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // The first visible default button ends the search even when it is disabled, so the key
        // then does nothing rather than press another button.
        if (button->isDefault() && button->isVisible()) {
            if (button->isEnabled())
                button->click();
            return;
        }
    }
}

QColor InputColor(const QWidget* control) { return control->palette().color(QPalette::Base); }

void SetInputColor(QWidget* control, const QColor& color)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, color);
    control->setPalette(pal);
}

namespace {

// Entering and leaving mean moving the focus between controls; a window that loses
// activation or a pop-up that opens does neither.
bool LeavesControl(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The focus colour of the list and lookup controls: answers whether the focus really
// entered (or left) the control, so the caller raises its event only then.
// A key event that types characters (Ctrl, Alt and Meta combinations are shortcuts).
bool TypesCharacters(const QKeyEvent* event)
{
    // Backspace, Enter and Esc carry a text too and so count as typed; Delete carries code 127 and
    // is left out.
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() == 127)
        return false;
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The control that gets the user's keys: the focus widget, or the one its window will give
// the focus to. A window left inactive after a modal box still routes keys to the latter.
bool ReceivesKeys(const QWidget* control)
{
    if (control->hasFocus())
        return true;
    const QWidget* window = control->window();
    return window && window->focusWidget() == control;
}

bool IsDialogKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
}

// Limits what the user adds to a text by its GBK byte count: of an insertion that does
// not fit, the part that fits is kept.
class TLengthGuard : public QValidator {
public:
    // Both functions are asked at each validation, so a limit changed later holds without a new
    // guard.
    TLengthGuard(QObject* parent, std::function<int()> limit, std::function<bool()> active)
        : QValidator(parent), m_limit(std::move(limit)), m_active(std::move(active))
    {
    }

    // validate finds the insertion by comparing with this text, so it has to follow each change,
    // program writes included.
    void Remember(const QString& text) { m_last = text; }

    // Takes the common start and end of the old and new text as untouched and the middle as the
    // insertion. With a limit of 6, old text "abcd" and "XYZ" pasted after b, the input "abXYZcd"
    // shares "ab" and "cd", which leaves room for 2 bytes, so it becomes "abXYcd" with the cursor
    // at 4. Invalid makes the line edit refuse the change.
    State validate(QString& input, int& pos) const override
    {
        const int limit = m_limit();
        if (limit <= 0 || !m_active() || GbkByteLength(input) <= limit)
            return Acceptable;
        const QString& old = m_last;
        if (GbkByteLength(input) <= GbkByteLength(old))
            return Acceptable; // shortening a text that was already too long
        qsizetype head = 0;
        while (head < input.size() && head < old.size() && input.at(head) == old.at(head))
            ++head;
        qsizetype tail = 0;
        // Counting the tail only beyond the head keeps the two from overlapping: when "aa" turns
        // into "aaa", the head is 2, the tail 0 and the insertion a single a.
        while (tail < input.size() - head && tail < old.size() - head
               && input.at(input.size() - 1 - tail) == old.at(old.size() - 1 - tail))
            ++tail;
        const QString before = input.left(head);
        const QString after = input.right(tail);
        const QString inserted = input.mid(head, input.size() - head - tail);
        const int room = limit - GbkByteLength(before) - GbkByteLength(after);
        const QString kept = room > 0 ? GbkLeft(inserted, room) : QString();
        if (kept.isEmpty())
            return Invalid;
        input = before + kept + after;
        pos = int(before.size() + kept.size());
        return Acceptable;
    }

private:
    std::function<int()> m_limit;
    std::function<bool()> m_active;
    QString m_last;
};

} // namespace

// ---- TFocusStyle ---------------------------------------------------------------

TFocusStyle::TFocusStyle(QWidget* control)
    : m_control(control), m_colorOnFocus(BgrColor(0xFFFF00)), m_focusSavedColor(InputColor(control))
{
}

// Window activation counts as an entry if the control has not been entered yet. Coming back to the
// window does not, because LeaveOnce ignored the deactivation and left m_entered set.
bool TFocusStyle::EnterOnce(const QFocusEvent* event)
{
    if (m_entered || event->reason() == Qt::PopupFocusReason)
        return false;
    m_entered = true;
    return true;
}

bool TFocusStyle::LeaveOnce(const QFocusEvent* event)
{
    if (!m_entered || !LeavesControl(event->reason()))
        return false;
    m_entered = false;
    return true;
}

void TFocusStyle::ShowFocus()
{
    if (!m_focusColorChange)
        return;
    // Read at each entry, so a colour the program set in the meantime is the one HideFocus brings
    // back.
    m_focusSavedColor = Color();
    SetColor(m_colorOnFocus);
}

void TFocusStyle::HideFocus()
{
    if (m_focusColorChange)
        SetColor(m_focusSavedColor);
}

// ---- TQXEditCore ---------------------------------------------------------------

TQXEditCore::TQXEditCore(QWidget* parent, bool filters, TImeRule imeRule)
    : QLineEdit(parent), TFocusStyle(this), m_filters(filters), m_imeRule(imeRule)
{
    // The guard stands aside during SetText and while the control does not get the user's keys. A
    // direct setText on a control that has the focus is limited like typing.
    auto* guard = new TLengthGuard(
        this, [this] { return m_maxLength; }, [this] { return !m_programWrite && (m_dropping || ReceivesKeys(this)); });
    m_lengthGuard = guard;
    setValidator(guard);
    connect(this, &QLineEdit::textChanged, this, [guard](const QString& text) { guard->Remember(text); });
}

void TQXEditCore::SetText(const QString& text)
{
    m_programWrite = true;
    setText(text);
    m_programWrite = false;
}

void TQXEditCore::KeyPress(char16_t& key)
{
    if (!m_filters)
        return;
    const bool selected = hasSelectedText();
    const int start = selected ? int(selectionStart()) : cursorPosition();
    const int length = selected ? int(selectedText().size()) : 0;
    key = FilterEditKey(m_editType, key, text(), start, length, m_maxLength);
}

bool TQXEditCore::KeyDown(QKeyEvent*) { return false; }

void TQXEditCore::BeforeEnter() {}

void TQXEditCore::DoEnter()
{
    BeforeEnter();
    if (m_filters) {
        // A float without a limit gets 16 bytes, while a date gets 10 whatever was set before,
        // room for eight digits and two separators.
        if (m_editType == etFloat && m_maxLength == 0)
            m_maxLength = 16;
        if (m_editType == etDate)
            m_maxLength = 10;
    }
    ShowFocus();
    if (OnEnter)
        OnEnter(this);
    // Runs after OnEnter, so an edit type changed by the handler already decides the input method.
    ImeEntryRule();
}

void TQXEditCore::DoExit()
{
    HideFocus();
    if (OnExit)
        OnExit(this);
    ImeExitRule();
}

void TQXEditCore::ImeEntryRule()
{
    switch (m_imeRule) {
    case TImeRule::Text:
        // Numbers, dates, times and phones take no input method.
        SetImeName(m_editType == etString ? ComponentImeName : QString());
        break;
    case TImeRule::ClearOnEntry:
        SetImeName(QString());
        break;
    case TImeRule::TakeOnEntry:
        SetImeName(ComponentImeName);
        break;
    case TImeRule::Untouched:
        break;
    }
}

void TQXEditCore::ImeExitRule()
{
    // Keeps the name in use when the user leaves, so the next string field takes it up on entry.
    if (m_imeRule == TImeRule::Text && m_editType == etString)
        ComponentImeName = ImeName();
}

void TQXEditCore::keyPressEvent(QKeyEvent* event)
{
    if (KeyDown(event)) {
        event->accept();
        return;
    }
    // Plain edits leave Enter and Esc to the form, which sees them as they are.
    if (!TypesCharacters(event) || (!m_dialogKeysOwned && IsDialogKey(event))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (text.size() == 1) {
        const char16_t original = text.at(0).unicode();
        char16_t key = original;
        KeyPress(key);
        passKey(event, original, key);
        return;
    }
    // One event may carry several characters; each goes in separately, so the filter sees the text
    // with the earlier ones already in it.
    for (QChar c : text) {
        QKeyEvent one(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat());
        char16_t key = c.unicode();
        KeyPress(key);
        passKey(&one, c.unicode(), key);
    }
    event->accept();
}

// Accepting a dropped key keeps it from travelling on to the parent widgets. A replaced key goes
// to the line edit as a new event, for example with a comma for a typed point, and its accepted
// state is copied back to the original event.
void TQXEditCore::passKey(QKeyEvent* event, char16_t original, char16_t key)
{
    // A cleared key is gone; the refused code is a control character the edit ignores.
    if (key == 0 || (key == RefusedCharCode && original != RefusedCharCode)) {
        event->accept();
        return;
    }
    if (key == original) {
        QLineEdit::keyPressEvent(event);
    } else {
        QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QChar(key)), event->isAutoRepeat());
        QLineEdit::keyPressEvent(&changed);
        event->setAccepted(changed.isAccepted());
    }
    if (m_dialogKeysOwned && (original == 13 || original == 27))
        event->accept(); // the form had it already
}

void TQXEditCore::inputMethodEvent(QInputMethodEvent* event)
{
    const bool filtering = m_filters && m_editType != etString && m_editType != etPhone;
    // During composition there is no commit string yet, and the preedit text has to pass for the
    // user to see it.
    if (!filtering || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString kept;
    const bool selected = hasSelectedText();
    const int start = selected ? int(selectionStart()) : cursorPosition();
    const int length = selected ? int(selectedText().size()) : 0;
    for (QChar c : event->commitString()) {
        // Adding kept shows the filter the text as it grows: a commit of "1.2.3" into an empty
        // float field becomes "1.23" where the point is the separator, since the second point
        // meets the first one in kept.
        const char16_t key = FilterEditKey(m_editType, c.unicode(), text() + kept, start, length, m_maxLength);
        if (key != RefusedCharCode)
            kept += QChar(key);
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    changed.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&changed);
}

void TQXEditCore::dropEvent(QDropEvent* event)
{
    // A drop inserts text without the focus; the limit holds for it too.
    m_dropping = true;
    QLineEdit::dropEvent(event);
    m_dropping = false;
}

void TQXEditCore::focusInEvent(QFocusEvent* event)
{
    if (EnterOnce(event))
        DoEnter();
    QLineEdit::focusInEvent(event);
}

void TQXEditCore::focusOutEvent(QFocusEvent* event)
{
    if (LeaveOnce(event))
        DoExit();
    QLineEdit::focusOutEvent(event);
}

// ---- TQXEdit, TQXMEdit -------------------------------------------------------------

TQXEdit::TQXEdit(QWidget* parent) : TQXEditCore(parent, true, TImeRule::Text) {}

// Without filters, neither the key rules nor the entry limits for floats and dates apply; only
// m_maxLength does.
TQXMEdit::TQXMEdit(QWidget* parent) : TQXEditCore(parent, false, TImeRule::ClearOnEntry) {}

// ---- TQXListBox ---------------------------------------------------------------------

TQXListBox::TQXListBox(QWidget* parent) : QListWidget(parent), TFocusStyle(this)
{
}

void TQXListBox::focusInEvent(QFocusEvent* event)
{
    if (EnterOnce(event)) {
        ShowFocus();
        if (OnEnter)
            OnEnter(this);
        SetImeName(QString());
    }
    QListWidget::focusInEvent(event);
}

void TQXListBox::focusOutEvent(QFocusEvent* event)
{
    if (LeaveOnce(event)) {
        HideFocus();
        if (OnExit)
            OnExit(this);
    }
    QListWidget::focusOutEvent(event);
}

// ---- TQXComboCore --------------------------------------------------------------------

TQXComboCore::TQXComboCore(QWidget* parent) : QComboBox(parent), TFocusStyle(this)
{
    // The guard has to exist before guardEditPart, which hands it to the edit part that
    // setEditable creates.
    m_lengthGuard = new TLengthGuard(
        this, [this] { return m_maxLength; }, [this] { return ReceivesKeys(this); });
    setEditable(true);
    guardEditPart();
    // The colour of the edit part, which exists only now.
    SetFocusSavedColor(Color());
}

void TQXComboCore::SetMaxLength(int bytes)
{
    // The guard reads 0 as no limit, and a negative value is stored as that.
    m_maxLength = bytes < 0 ? 0 : bytes;
    guardEditPart();
}

void TQXComboCore::guardEditPart()
{
    QLineEdit* edit = lineEdit();
    // With the guard already in place, going on would connect textChanged once more.
    if (!edit || edit->validator() == m_lengthGuard)
        return;
    auto* guard = static_cast<TLengthGuard*>(m_lengthGuard);
    edit->setValidator(guard);
    guard->Remember(edit->text());
    connect(edit, &QLineEdit::textChanged, guard, [guard](const QString& text) { guard->Remember(text); });
}

void TQXComboCore::childEvent(QChildEvent* event)
{
    QComboBox::childEvent(event);
    // The edit part can be replaced later, and a new child is announced as added while still under
    // construction, so the polished event gives a second chance to guard it.
    if (event->added() || event->polished())
        guardEditPart();
}

void TQXComboCore::KeyPress(char16_t& key)
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    const bool selected = edit->hasSelectedText();
    const int start = selected ? int(edit->selectionStart()) : edit->cursorPosition();
    const int length = selected ? int(edit->selectedText().size()) : 0;
    key = FilterEditKey(m_editType, key, edit->text(), start, length, m_maxLength);
}

void TQXComboCore::keyPressEvent(QKeyEvent* event)
{
    if (!isEditable() || !TypesCharacters(event) || IsDialogKey(event) || event->text().size() != 1) {
        QComboBox::keyPressEvent(event);
        return;
    }
    guardEditPart();
    const char16_t original = event->text().at(0).unicode();
    char16_t key = original;
    KeyPress(key);
    if (key == 0 || (key == RefusedCharCode && original != RefusedCharCode)) {
        event->accept();
        return;
    }
    if (key == original) {
        QComboBox::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QChar(key)), event->isAutoRepeat());
    QComboBox::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void TQXComboCore::inputMethodEvent(QInputMethodEvent* event)
{
    QLineEdit* edit = lineEdit();
    if (!edit || m_editType == etString || m_editType == etPhone || event->commitString().isEmpty()) {
        QComboBox::inputMethodEvent(event);
        return;
    }
    QString kept;
    for (QChar c : event->commitString()) {
        char16_t key = c.unicode();
        KeyPress(key);
        // A dropped character takes only itself out; the rest of the commit still goes in. The
        // event is sent on even when nothing is left, so that the edit's preedit state is updated.
        if (key != 0 && key != RefusedCharCode)
            kept += QChar(key);
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    changed.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QComboBox::inputMethodEvent(&changed);
}

void TQXComboCore::DoEnter()
{
    ShowFocus();
    if (OnEnter)
        OnEnter(this);
    // Follows the same rule as TImeRule::Text: string fields take up the shared name, other kinds
    // run without an input method.
    SetImeName(m_editType == etString ? ComponentImeName : QString());
}

void TQXComboCore::DoExit()
{
    HideFocus();
    if (OnExit)
        OnExit(this);
    if (m_editType == etString)
        ComponentImeName = ImeName();
}

void TQXComboCore::focusInEvent(QFocusEvent* event)
{
    if (EnterOnce(event))
        DoEnter();
    QComboBox::focusInEvent(event);
}

void TQXComboCore::focusOutEvent(QFocusEvent* event)
{
    if (LeaveOnce(event))
        DoExit();
    QComboBox::focusOutEvent(event);
}

// ---- TEditButton --------------------------------------------------------------------

TEditButton::TEditButton(QWidget* parent) : QToolButton(parent)
{
    // As the button takes no focus, a click on it leaves the edit entered, and no exit and entry
    // events fire around it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TEditButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(1, 1, 1, height() - 2);
}

// The smaller of the two font heights plus 5: heights of 16 and 20 give 21.
int ComboEditMinimumHeight(const QFont& font)
{
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = QFontMetrics(font).height();
    return std::min(system, own) + 4 * 1 + 1;
}

// For a button 21 wide, the glyph is 15 wide, the gap 3 and x is (21 - 6 - 6) / 2 = 4, so the dots
// start at 4, 9 and 14. The floor of 1 keeps the pixmap from being null on buttons of 6 or less.
QPixmap EllipsisGlyph(int buttonWidth)
{
    const int width = std::max(1, buttonWidth - 6);
    QPixmap glyph(width, 4);
    glyph.fill(Qt::transparent);
    const int gap = std::clamp((buttonWidth - 6) / 2, 1, 3);
    const int x = (buttonWidth - 6 - 2 * gap) / 2;
    QPainter painter(&glyph);
    for (int dot : {x, x + gap + 2, x + 2 * gap + 4})
        painter.fillRect(dot, 1, 2, 2, Qt::black);
    return glyph;
}

// ---- TQXCustomComboEdit ---------------------------------------------------------

TQXCustomComboEdit::TQXCustomComboEdit(QWidget* parent)
    : TQXEditCore(parent, true, TImeRule::Text), m_clickKey(QKeySequence(Qt::ALT | Qt::Key_Down))
{
    // Enter and Esc now reach KeyPress, which hands them to the form itself.
    SetDialogKeysOwned(true);
    m_panel = new QWidget(this);
    m_panel->resize(21, 17);
    m_button = new TEditButton(m_panel);
    m_button->resize(21, 17);
    connect(m_button, &QToolButton::clicked, this, &TQXCustomComboEdit::ButtonClick);
    resize(width(), 21);
    m_defaultButtonWidth = 21;
    PlaceButton();
}

// The button is deleted only later, by the base class, so its signal is cut off from an object
// that is already half destroyed.
TQXCustomComboEdit::~TQXCustomComboEdit() { disconnect(m_button, nullptr, this, nullptr); }

// The panel sits inside the right frame, and the text margin keeps typing clear of it. With a
// frame, a control of 121 by 21 and a button of 21 put the panel at x = 121 - 21 - 2 = 98, 17
// high, with a margin of 23. A width of 0 or 1 hides the panel and gives the text the whole room.
void TQXCustomComboEdit::PlaceButton()
{
    const int w = m_buttonWidth;
    const int frame = hasFrame() ? 2 : 0;
    m_panel->setVisible(w > 1);
    m_panel->setGeometry(width() - w - frame, frame, w, height() - 2 * frame);
    m_button->setGeometry(0, 0, w, m_panel->height());
    setTextMargins(0, 0, w > 1 ? w + 2 : 0, 0);
}

// The two flags stay separate, so turning direct input on does not lift a read-only state.
void TQXCustomComboEdit::ApplyEditReadOnly() { setReadOnly(m_readOnly || !m_directInput); }

void TQXCustomComboEdit::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    ApplyEditReadOnly();
}

void TQXCustomComboEdit::SetDirectInput(bool on)
{
    m_directInput = on;
    ApplyEditReadOnly();
}

// Reads the button's own explicit setting; a button disabled merely because its parent is still
// counts as enabled.
bool TQXCustomComboEdit::ButtonEnabled() const { return !m_button->testAttribute(Qt::WA_ForceDisabled); }

// With m_buttonVisible set, disabling also hides the button and takes its width to 0, which gives
// the text its room back. Enabling brings back the default width, not one set through
// SetButtonWidth.
void TQXCustomComboEdit::SetButtonEnabled(bool on)
{
    m_button->setEnabled(on);
    if (!m_buttonVisible) {
        m_buttonWidth = m_defaultButtonWidth;
        PlaceButton();
        return;
    }
    m_button->setVisible(on);
    if (on) {
        m_buttonWidth = m_defaultButtonWidth;
    } else {
        m_buttonWidth = 0;
        m_button->setEnabled(false);
    }
    PlaceButton();
}

int TQXCustomComboEdit::ButtonWidth() const { return m_buttonWidth; }

void TQXCustomComboEdit::SetButtonWidth(int width)
{
    if (width == m_buttonWidth)
        return;
    // A shown control takes only a button narrower than itself.
    if (isVisible() && width >= this->width())
        return;
    m_buttonWidth = std::max(0, width);
    // The ellipsis glyph is drawn to the button's width, so it has to be rebuilt once the new
    // width is stored.
    rebuildGlyph();
    PlaceButton();
}

QString TQXCustomComboEdit::ButtonHint() const { return m_button->toolTip(); }
void TQXCustomComboEdit::SetButtonHint(const QString& hint) { m_button->setToolTip(hint); }
QString TQXCustomComboEdit::ButtonCaption() const { return m_button->text(); }

void TQXCustomComboEdit::SetButtonCaption(const QString& caption)
{
    m_button->setText(caption);
    m_button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TQXCustomComboEdit::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    m_glyphKind = gkCustom;
    rebuildGlyph();
}

void TQXCustomComboEdit::SetNumGlyphs(int count)
{
    m_numGlyphs = m_glyphKind == gkCustom ? std::clamp(count, 1, 4) : 1;
    showGlyph();
}

void TQXCustomComboEdit::SetGlyphKind(TGlyphKind kind)
{
    if (kind == m_glyphKind)
        return;
    m_glyphKind = kind;
    rebuildGlyph();
    // The default glyph can only widen the button: a picture of 16 pixels needs 22, so a button of
    // 21 grows and one of 30 stays.
    if (kind == gkDefault && !m_builtGlyph.isNull())
        SetButtonWidth(std::max(m_builtGlyph.width() / m_numGlyphs + 6, m_buttonWidth));
    else if (kind == gkDropDown)
        SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void TQXCustomComboEdit::rebuildGlyph()
{
    switch (m_glyphKind) {
    case gkDefault:
        m_builtGlyph = DefaultGlyph();
        m_numGlyphs = 1;
        break;
    case gkDropDown:
        m_builtGlyph = QPixmap();
        m_numGlyphs = 1;
        break;
    case gkEllipsis:
        m_builtGlyph = EllipsisGlyph(m_buttonWidth);
        m_numGlyphs = 1;
        break;
    case gkCustom:
        m_builtGlyph = m_glyph;
        break;
    }
    showGlyph();
}

void TQXCustomComboEdit::showGlyph()
{
    m_button->setArrowType(m_glyphKind == gkDropDown ? Qt::DownArrow : Qt::NoArrow);
    if (m_builtGlyph.isNull()) {
        m_button->setIcon(QIcon());
        return;
    }
    // A glyph strip holds its images side by side; the first is the normal one.
    const int frameWidth = std::max(1, m_builtGlyph.width() / std::max(1, m_numGlyphs));
    // From a strip 64 wide with 4 images, this cuts the left 16 pixels.
    const QPixmap first = m_builtGlyph.copy(0, 0, frameWidth, m_builtGlyph.height());
    m_button->setIcon(QIcon(first));
    m_button->setIconSize(first.size());
}

void TQXCustomComboEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

// Enter and Esc go to the form first. Enter is then cleared, so passKey drops it, while Esc goes
// on to the filter and passKey marks it accepted, so that the dialog does not get it again.
void TQXCustomComboEdit::KeyPress(char16_t& key)
{
    PlaceButton();
    if (key == 13 || key == 27) {
        SendDialogKey(this, key == 13 ? Qt::Key_Return : Qt::Key_Escape);
        if (key == 13) {
            key = 0; // the edit never takes a line break
            return;
        }
    }
    TQXEditCore::KeyPress(key);
}

bool TQXCustomComboEdit::KeyDown(QKeyEvent* event)
{
    // With a button width of 0 the shortcut does nothing here and the key takes the normal path,
    // as it does when no shortcut is set.
    if (m_clickKey.isEmpty() || QKeySequence(event->keyCombination()) != m_clickKey || m_buttonWidth <= 0)
        return false;
    ButtonClick();
    return true;
}

void TQXCustomComboEdit::BeforeEnter() { PlaceButton(); }

void TQXCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    TQXEditCore::focusInEvent(event);
    // This has to follow the base call, because QLineEdit selects the whole text when the focus
    // arrives by Tab.
    if (!m_directInput)
        deselect();
}

void TQXCustomComboEdit::resizeEvent(QResizeEvent* event)
{
    TQXEditCore::resizeEvent(event);
    const int minimum = ComboEditMinimumHeight(font());
    // The inner resize brings its own resize event, which places the button, so this one stops
    // here. At the minimum height the test fails, which ends the recursion.
    if (height() < minimum) {
        resize(width(), minimum);
        return;
    }
    PlaceButton();
}

void TQXCustomComboEdit::changeEvent(QEvent* event)
{
    TQXEditCore::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        PlaceButton();
}
