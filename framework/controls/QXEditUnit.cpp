#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "ExceptionUnit.h"
#include "QXFun.h"
#include "QXDataSourceUnit.h"
#include "QXQueryUnit.h"
#include "QXWidgetBindingUnit.h"
#include "QxComponentFileUnit.h"
#include "SchemaUnit.h"
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QValidator>
#include <algorithm>

// ---- Rules -------------------------------------------------------------------

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The codes every filtering kind lets through besides its own: Backspace, Enter, # $ % '.
bool IsCommonCode(char16_t c) { return c == 8 || c == 13 || c == 35 || c == 36 || c == 37 || c == 39; }

char16_t DecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? u'.' : sep.at(0).unicode();
}

} // namespace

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
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

void SendDialogKey(QWidget* control, int key)
{
    QWidget* form = control->window();
    if (!form || form == control)
        return;
    TDialogKeyEvent event(key);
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
    TLengthGuard(QObject* parent, std::function<int()> limit, std::function<bool()> active)
        : QValidator(parent), m_limit(std::move(limit)), m_active(std::move(active))
    {
    }

    void Remember(const QString& text) { m_last = text; }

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
        if (m_editType == etFloat && m_maxLength == 0)
            m_maxLength = 16;
        if (m_editType == etDate)
            m_maxLength = 10;
    }
    ShowFocus();
    if (OnEnter)
        OnEnter(this);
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
    for (QChar c : text) {
        QKeyEvent one(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat());
        char16_t key = c.unicode();
        KeyPress(key);
        passKey(&one, c.unicode(), key);
    }
    event->accept();
}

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
    if (!filtering || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString kept;
    const bool selected = hasSelectedText();
    const int start = selected ? int(selectionStart()) : cursorPosition();
    const int length = selected ? int(selectedText().size()) : 0;
    for (QChar c : event->commitString()) {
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
    m_lengthGuard = new TLengthGuard(
        this, [this] { return m_maxLength; }, [this] { return ReceivesKeys(this); });
    setEditable(true);
    guardEditPart();
    // The colour of the edit part, which exists only now.
    SetFocusSavedColor(Color());
}

void TQXComboCore::SetMaxLength(int bytes)
{
    m_maxLength = bytes < 0 ? 0 : bytes;
    guardEditPart();
}

void TQXComboCore::guardEditPart()
{
    QLineEdit* edit = lineEdit();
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

int ComboEditMinimumHeight(const QFont& font)
{
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = QFontMetrics(font).height();
    return std::min(system, own) + 4 * 1 + 1;
}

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

TQXCustomComboEdit::~TQXCustomComboEdit() { disconnect(m_button, nullptr, this, nullptr); }

void TQXCustomComboEdit::PlaceButton()
{
    const int w = m_buttonWidth;
    const int frame = hasFrame() ? 2 : 0;
    m_panel->setVisible(w > 1);
    m_panel->setGeometry(width() - w - frame, frame, w, height() - 2 * frame);
    m_button->setGeometry(0, 0, w, m_panel->height());
    setTextMargins(0, 0, w > 1 ? w + 2 : 0, 0);
}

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

bool TQXCustomComboEdit::ButtonEnabled() const { return !m_button->testAttribute(Qt::WA_ForceDisabled); }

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
    const QPixmap first = m_builtGlyph.copy(0, 0, frameWidth, m_builtGlyph.height());
    m_button->setIcon(QIcon(first));
    m_button->setIconSize(first.size());
}

void TQXCustomComboEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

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
    if (m_clickKey.isEmpty() || QKeySequence(event->keyCombination()) != m_clickKey || m_buttonWidth <= 0)
        return false;
    ButtonClick();
    return true;
}

void TQXCustomComboEdit::BeforeEnter() { PlaceButton(); }

void TQXCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    TQXEditCore::focusInEvent(event);
    if (!m_directInput)
        deselect();
}

void TQXCustomComboEdit::resizeEvent(QResizeEvent* event)
{
    TQXEditCore::resizeEvent(event);
    const int minimum = ComboEditMinimumHeight(font());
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

// ---- Data links -------------------------------------------------------------------

TQXQuery* DataSetOf(QObject* dataSource)
{
    if (!dataSource)
        return nullptr;
    if (auto* query = qobject_cast<TQXQuery*>(dataSource))
        return query;
    if (auto* source = qobject_cast<TQXDataSource*>(dataSource))
        return source->DataSet();
    return nullptr;
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent)
{
    // The record set focuses and colours its controls through the binding.
    InstallWidgetBinding();
}

void TFieldDataLink::SetDataSource(QObject* source)
{
    disconnect(m_sourceConnection);
    m_source = source;
    if (auto* dataSource = qobject_cast<TQXDataSource*>(source))
        m_sourceConnection = connect(dataSource, &TQXDataSource::DataSetChanged, this,
                                     [this] { attach(DataSetOf(m_source)); });
    attach(DataSetOf(source));
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    dataChange();
}

void TFieldDataLink::attach(TQXQuery* dataSet)
{
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &TQXQuery::CurrentRowChanged, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &TQXQuery::StateChanged, this, [this] { stateChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::modelReset, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::rowsRemoved, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                     const int field = FieldIndex();
                                     const int row = m_dataSet ? m_dataSet->RecNo() - 1 : -1;
                                     if (m_writing || field < 0 || row < topLeft.row() || row > bottomRight.row()
                                         || field < topLeft.column() || field > bottomRight.column())
                                         return;
                                     dataChange();
                                 });
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            m_dataSet = nullptr;
            m_connections.clear();
            stateChange();
        });
    }
    stateChange();
}

int TFieldDataLink::FieldIndex() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_fieldName.isEmpty())
        return -1;
    return m_dataSet->FieldIndex(m_fieldName.toUpper());
}

QMetaType::Type TFieldDataLink::FieldType() const
{
    const int index = FieldIndex();
    return index < 0 ? QMetaType::UnknownType : m_dataSet->FieldInfo(index).Type;
}

bool TFieldDataLink::IsTextField() const
{
    const QMetaType::Type type = FieldType();
    return type == QMetaType::QString || type == QMetaType::QChar;
}

int TFieldDataLink::FieldSize() const
{
    const int index = FieldIndex();
    if (index < 0 || !IsTextField())
        return 0;
    // The table's declared width in GBK bytes, which is what saving checks; SQLite reports
    // no width of its own.
    const int declared = SchemaColumnWidth(m_dataSet->TableName(), m_dataSet->FieldInfo(index).Name);
    if (declared > 0)
        return declared;
    return std::max(0, m_dataSet->FieldInfo(index).Length);
}

bool TFieldDataLink::Editing() const { return m_dataSet && m_dataSet->InEditOrInsert(); }

bool TFieldDataLink::Edit() { return Editing(); }

QString TFieldDataLink::FieldText() const
{
    const int index = FieldIndex();
    return index < 0 ? QString() : m_dataSet->Text(index);
}

void TFieldDataLink::Reset() { dataChange(); }

void TFieldDataLink::WriteText(const QString& text)
{
    if (!CanModify())
        return;
    m_writing = true;
    try {
        m_dataSet->SetText(m_fieldName.toUpper(), text);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
}

namespace {

bool IsWholeNumberType(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool IsRealType(QMetaType::Type type) { return type == QMetaType::Double || type == QMetaType::Float; }

bool IsDateType(QMetaType::Type type) { return type == QMetaType::QDate || type == QMetaType::QDateTime; }

} // namespace

bool TFieldDataLink::IsValidChar(char16_t key) const
{
    const QMetaType::Type type = FieldType();
    const bool sign = key == u'+' || key == u'-';
    if (IsWholeNumberType(type))
        return IsDigit(key) || sign;
    if (IsRealType(type))
        return IsDigit(key) || sign || key == u'.' || key == DecimalSeparator() || key == u'E' || key == u'e';
    return true;
}

bool TFieldDataLink::IsValidText(const QString& text, QString* problem) const
{
    const QMetaType::Type type = FieldType();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    QString message;
    if (IsDateType(type)) {
        try {
            TQXQuery::ValueForKind(QStringLiteral("D"), t);
        } catch (const EConvertError& e) {
            message = e.Message();
        }
    } else if (IsWholeNumberType(type)) {
        bool ok = false;
        t.toLongLong(&ok);
        if (!ok)
            message = QStringLiteral("'%1' is not a valid integer value").arg(t);
    } else if (IsRealType(type)) {
        bool ok = false;
        QString plain = t;
        plain.replace(QChar(DecimalSeparator()), QLatin1Char('.'));
        plain.toDouble(&ok);
        if (!ok)
            message = QStringLiteral("'%1' is not a valid floating point value").arg(t);
    }
    if (problem)
        *problem = message;
    return message.isEmpty();
}

void TFieldDataLink::dataChange()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::stateChange()
{
    const bool editing = Editing();
    if (editing != m_editing) {
        m_editing = editing;
        if (OnEditingChange)
            OnEditingChange();
    }
    dataChange();
}

TDataEditBinding::TDataEditBinding(TQXEditCore* edit, TFieldDataLink* link) : m_edit(edit), m_link(link) {}

void TDataEditBinding::Load()
{
    m_loading = true;
    // Numbers stand at the right, as their fields align them.
    const QMetaType::Type type = m_link->FieldType();
    const Qt::Alignment alignment =
        (IsWholeNumberType(type) || IsRealType(type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    if (m_edit->alignment() != alignment) {
        m_edit->SetText(QString());
        m_edit->setAlignment(alignment);
    }
    if (m_link->HasField()) {
        if (m_link->IsTextField() && m_edit->MaxLength() == 0 && m_link->FieldSize() > 0)
            m_edit->SetMaxLength(m_link->FieldSize());
        m_original = m_link->FieldText();
    } else {
        m_original.clear();
    }
    m_edit->SetText(m_original);
    m_loading = false;
}

void TDataEditBinding::ForgetFieldWidth()
{
    if (m_link->HasField() && m_link->IsTextField() && m_edit->MaxLength() == m_link->FieldSize())
        m_edit->SetMaxLength(0);
}

void TDataEditBinding::TextChanged(const QString& text)
{
    if (m_loading || !m_link->CanModify())
        return;
    m_link->Modified();
    m_link->WriteText(text);
}

void TDataEditBinding::Revert()
{
    if (m_link->IsModified())
        m_link->WriteText(m_original);
    m_link->Reset();
}

void TDataEditBinding::ComboKeyPress(char16_t& key, bool directInput)
{
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
        return;
    }
    if (key == 8 || key == 22 || key == 24 || key >= 32) {
        m_link->Edit();
    } else if (key == 27) {
        Revert();
        if (directInput)
            m_edit->selectAll();
        key = 0;
    }
}

void TDataEditBinding::ResetOnEntry(const QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_link->Reset();
}

bool TDataEditBinding::RefuseExit(const QFocusEvent* event, bool directInput)
{
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (!leaving || ExitProblem().isEmpty())
        return false;
    TQXEditCore* edit = m_edit;
    QTimer::singleShot(0, edit, [edit, directInput] {
        edit->setFocus(Qt::OtherFocusReason);
        if (directInput)
            edit->selectAll();
    });
    return true;
}

QString TDataEditBinding::ExitProblem() const
{
    if (!m_link->CanModify())
        return {};
    QString problem;
    if (m_edit->EditType() == etDate && m_link->IsTextField()) {
        const QString t = m_edit->text().trimmed();
        if (!t.isEmpty()) {
            try {
                TQXQuery::ValueForKind(QStringLiteral("D"), t);
            } catch (const EConvertError& e) {
                problem = e.Message();
            }
        }
        return problem;
    }
    m_link->IsValidText(m_edit->text(), &problem);
    return problem;
}

// ---- TQXDBEdit ------------------------------------------------------------------------

TQXDBEdit::TQXDBEdit(QWidget* parent)
    : TQXEditCore(parent, true, TImeRule::Text), TFieldBound(new TFieldDataLink(this)), m_binding(this, m_link)
{
    m_link->OnDataChange = [this] { m_binding.Load(); };
    m_link->OnEditingChange = [this] { applyEditable(); };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_binding.TextChanged(text); });
    applyEditable();
}

void TQXDBEdit::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    applyEditable();
}

void TQXDBEdit::applyEditable() { setReadOnly(m_link->ReadOnly || !m_link->Editing()); }

void TQXDBEdit::KeyPress(char16_t& key)
{
    TQXEditCore::KeyPress(key);
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
        return;
    }
    if ((key == 8 || key == 22 || key == 24 || key >= 32) && !m_link->Edit())
        key = 0;
}

void TQXDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc gives the field its value back while the record is being changed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link->IsModified()
        && m_link->Editing()) {
        m_binding.Revert();
        selectAll();
        event->accept();
        return;
    }
    TQXEditCore::keyPressEvent(event);
}

void TQXDBEdit::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_link->Reset();
    TQXEditCore::focusInEvent(event);
}

void TQXDBEdit::focusOutEvent(QFocusEvent* event)
{
    const QString problem = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason
                                ? QString()
                                : m_binding.ExitProblem();
    if (problem.isEmpty()) {
        TQXEditCore::focusOutEvent(event);
        return;
    }
    // The value is refused: the focus comes back and the problem is told.
    QLineEdit::focusOutEvent(event);
    QTimer::singleShot(0, this, [this, problem] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
        ShowExceptionMessage(this, EConvertError(problem));
    });
}

// ---- TQXDBComboEdit -------------------------------------------------------------------

TQXDBComboEdit::TQXDBComboEdit(QWidget* parent)
    : TQXCustomComboEdit(parent), TFieldBound(new TFieldDataLink(this)), m_binding(this, m_link)
{
    m_readOnly = true;
    ApplyEditReadOnly();
    m_link->OnDataChange = [this] { m_binding.Load(); };
    m_link->OnEditingChange = [this] {
        m_readOnly = !m_link->Editing();
        ApplyEditReadOnly();
    };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_binding.TextChanged(text); });
}

void TQXDBComboEdit::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    ApplyEditReadOnly();
}

void TQXDBComboEdit::ApplyEditReadOnly() { setReadOnly(m_readOnly || !m_directInput || m_link->ReadOnly); }

void TQXDBComboEdit::KeyPress(char16_t& key)
{
    TQXCustomComboEdit::KeyPress(key);
    m_binding.ComboKeyPress(key, m_directInput);
}

bool TQXDBComboEdit::KeyDown(QKeyEvent* event)
{
    if (TQXCustomComboEdit::KeyDown(event))
        return true;
    if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier))
        m_link->Edit();
    return false;
}

void TQXDBComboEdit::focusInEvent(QFocusEvent* event)
{
    m_binding.ResetOnEntry(event);
    TQXCustomComboEdit::focusInEvent(event);
}

void TQXDBComboEdit::focusOutEvent(QFocusEvent* event)
{
    if (m_binding.RefuseExit(event, m_directInput)) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    TQXCustomComboEdit::focusOutEvent(event);
}

// ---- TQXDBComboBox ----------------------------------------------------------------

TQXDBComboBox::TQXDBComboBox(QWidget* parent) : TQXComboCore(parent), TFieldBound(new TFieldDataLink(this))
{
    m_link->OnDataChange = [this] { load(); };
    m_link->OnEditingChange = [this] { applyEditable(); };
    connect(this, &QComboBox::currentTextChanged, this, &TQXDBComboBox::userChanged);
    connect(this, &QComboBox::editTextChanged, this, &TQXDBComboBox::userChanged);
    applyEditable();
}

void TQXDBComboBox::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    applyEditable();
}

void TQXDBComboBox::applyEditable()
{
    if (lineEdit())
        lineEdit()->setReadOnly(m_link->ReadOnly || !m_link->Editing());
}

void TQXDBComboBox::load()
{
    m_loading = true;
    const QString text = m_link->FieldText();
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
    m_loading = false;
}

void TQXDBComboBox::userChanged(const QString& text)
{
    if (m_loading)
        return;
    if (!m_link->CanModify()) {
        load(); // a pick while the record is not being changed is undone
        return;
    }
    m_link->Modified();
    m_link->WriteText(text);
}

void TQXDBComboBox::KeyPress(char16_t& key)
{
    TQXComboCore::KeyPress(key);
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
    }
}

// ---- Lookup controls ----------------------------------------------------------------

TLookupList::TLookupList(QObject* parent) : QObject(parent) {}

void TLookupList::SetListSource(QObject* source)
{
    if (source != m_source) {
        disconnect(m_sourceConnection);
        if (auto* dataSource = qobject_cast<TQXDataSource*>(source))
            m_sourceConnection = connect(dataSource, &TQXDataSource::DataSetChanged, this,
                                         [this] { SetListSource(m_source); });
    }
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_dataSet = DataSetOf(source);
    if (TQXQuery* dataSet = m_dataSet) {
        const auto reload = [this] { Reload(); };
        m_connections << connect(dataSet, &QAbstractItemModel::modelReset, this, reload);
        m_connections << connect(dataSet, &QAbstractItemModel::rowsInserted, this, reload);
        m_connections << connect(dataSet, &QAbstractItemModel::rowsRemoved, this, reload);
        m_connections << connect(dataSet, &TQXQuery::StateChanged, this, reload);
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            m_connections.clear();
            Reload();
        });
    }
    Reload();
}

void TLookupList::SetKeyField(const QString& name)
{
    m_keyField = name;
    Reload();
}

void TLookupList::SetListField(const QString& name)
{
    m_listField = name;
    Reload();
}

void TLookupList::Reload()
{
    m_keys.clear();
    m_texts.clear();
    TQXQuery* dataSet = m_dataSet;
    if (dataSet && dataSet->Active()) {
        const int key = dataSet->FieldIndex(m_keyField.toUpper());
        const int shown = dataSet->FieldIndex(m_listField.section(QLatin1Char(';'), 0, 0).trimmed().toUpper());
        if (key >= 0 && shown >= 0) {
            dataSet->FetchAll();
            const QMetaType::Type keyType = dataSet->FieldInfo(key).Type;
            const QMetaType::Type shownType = dataSet->FieldInfo(shown).Type;
            for (int row = 0; row < dataSet->RecordCount(); ++row) {
                m_keys << TQXQuery::FieldText(dataSet->RowValue(row, key), keyType);
                m_texts << TQXQuery::FieldText(dataSet->RowValue(row, shown), shownType);
            }
        }
    }
    if (OnListChange)
        OnListChange();
}

TQXDBLookupComboBox::TQXDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), TFocusStyle(this), TLookupBound(new TFieldDataLink(this), new TLookupList(this))
{
    setEditable(false);
    m_list->OnListChange = [this] { fill(); };
    m_link->OnDataChange = [this] { showKey(); };
    connect(this, &QComboBox::currentIndexChanged, this, &TQXDBLookupComboBox::picked);
}

void TQXDBLookupComboBox::fill()
{
    m_loading = true;
    clear();
    addItems(m_list->Texts());
    m_loading = false;
    showKey();
}

void TQXDBLookupComboBox::showKey()
{
    m_loading = true;
    setCurrentIndex(m_list->IndexOfKey(m_link->FieldText()));
    m_loading = false;
}

void TQXDBLookupComboBox::picked(int index)
{
    if (m_loading)
        return;
    if (!m_link->CanModify() || index < 0) {
        showKey();
        return;
    }
    m_link->Modified();
    m_link->WriteText(m_list->KeyAt(index));
}

void TQXDBLookupComboBox::showPopup()
{
    if (!m_link->CanModify())
        return;
    QComboBox::showPopup();
}

void TQXDBLookupComboBox::focusInEvent(QFocusEvent* event)
{
    if (EnterOnce(event)) {
        ShowFocus();
        if (OnEnter)
            OnEnter(this);
        SetImeName(ComponentImeName);
    }
    QComboBox::focusInEvent(event);
}

void TQXDBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    if (LeaveOnce(event)) {
        HideFocus();
        if (OnExit)
            OnExit(this);
    }
    QComboBox::focusOutEvent(event);
}

TQXDBLookupListBox::TQXDBLookupListBox(QWidget* parent)
    : QListWidget(parent), TFocusStyle(this), TLookupBound(new TFieldDataLink(this), new TLookupList(this))
{
    m_list->OnListChange = [this] { fill(); };
    m_link->OnDataChange = [this] { showKey(); };
    connect(this, &QListWidget::currentRowChanged, this, &TQXDBLookupListBox::picked);
}

void TQXDBLookupListBox::fill()
{
    m_loading = true;
    clear();
    addItems(m_list->Texts());
    m_loading = false;
    showKey();
}

void TQXDBLookupListBox::showKey()
{
    m_loading = true;
    setCurrentRow(m_list->IndexOfKey(m_link->FieldText()));
    m_loading = false;
}

void TQXDBLookupListBox::picked(int row)
{
    if (m_loading)
        return;
    if (!m_link->CanModify() || row < 0) {
        showKey();
        return;
    }
    m_link->Modified();
    m_link->WriteText(m_list->KeyAt(row));
}

void TQXDBLookupListBox::focusInEvent(QFocusEvent* event)
{
    if (EnterOnce(event)) {
        ShowFocus();
        if (OnEnter)
            OnEnter(this);
        SetImeName(ComponentImeName);
    }
    QListWidget::focusInEvent(event);
}

void TQXDBLookupListBox::focusOutEvent(QFocusEvent* event)
{
    if (LeaveOnce(event)) {
        HideFocus();
        if (OnExit)
            OnExit(this);
    }
    QListWidget::focusOutEvent(event);
}
