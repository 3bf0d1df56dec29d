/*
 * Paints a caption as one to three copies of the same text, shifted by a few pixels and
 * differently coloured, which gives the raised, inset and shadowed looks. The setters store a
 * value, then measure again through adjustBounds where the size depends on it and repaint where
 * the look does. The accelerator key is grabbed from the caption and moves the focus to a linked
 * control.
 */
#include "QX3DLABELUnit.h"
#include "QXFun.h"
#include <QApplication>
#include <QEnterEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>
#include <cstdlib>

QColor TCustomExtLabel::GrayTextColor()
{
    // The system's grey text, whatever the label's own font colour.
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

TCustomExtLabel::TCustomExtLabel(QWidget* parent)
    : QWidget(parent), m_lightColor(Qt::white), m_darkColor(Qt::black)
{
    resize(66, 18);
    adjustBounds();
}

void TCustomExtLabel::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The accelerator is part of the caption, so the old key is released and the new one grabbed
    // here.
    grabAccelerator();
    adjustBounds();
    update();
}

void TCustomExtLabel::SetColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    update();
}

void TCustomExtLabel::SetFontColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    update();
}

void TCustomExtLabel::SetDrawType(TDrawType type)
{
    if (type == m_drawType)
        return;
    m_drawType = type;
    adjustBounds();
    update();
}

void TCustomExtLabel::SetLightColor(const QColor& color)
{
    m_lightColor = color;
    update();
}

void TCustomExtLabel::SetDarkColor(const QColor& color)
{
    m_darkColor = color;
    update();
}

void TCustomExtLabel::SetShadowIndent(int indent)
{
    // A value out of range leaves the former indent in place. The indent is stored for every draw
    // type, but size and picture depend on it only for dtShadow.
    if (indent < -50 || indent > 50 || indent == m_shadowIndent)
        return;
    m_shadowIndent = indent;
    if (m_drawType == dtShadow) {
        adjustBounds();
        update();
    }
}

void TCustomExtLabel::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    update();
}

void TCustomExtLabel::SetAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    adjustBounds();
}

void TCustomExtLabel::SetShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    grabAccelerator();
    adjustBounds();
    update();
}

void TCustomExtLabel::SetWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    adjustBounds();
    update();
}

void TCustomExtLabel::SetAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    // Measuring does not use the alignment, so a repaint is enough. The next adjustBounds uses it
    // to decide which edge stays fixed.
    update();
}

void TCustomExtLabel::SetFocusControl(QWidget* control)
{
    m_focusControl = control;
    grabAccelerator();
}

QString TCustomExtLabel::drawnText() const
{
    // At most 255 bytes of the caption are drawn.
    return GbkLeft(m_caption, 255);
}

int TCustomExtLabel::textFlags(bool measuring) const
{
    int flags = Qt::TextExpandTabs;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    // Painting may always wrap inside the label's rectangle; measuring wraps only when word wrap
    // is on, otherwise the caption is measured without wrapping.
    if (!measuring || m_wordWrap)
        flags |= Qt::TextWordWrap;
    if (!measuring)
        flags |= int(m_alignment & Qt::AlignHorizontal_Mask);
    return flags;
}

QList<TCustomExtLabel::TDrawing> TCustomExtLabel::Drawings() const
{
    const QColor text = palette().color(QPalette::WindowText);
    // A disabled label gets a single grey copy, whatever its draw type.
    if (!isEnabled())
        return {{QPoint(0, 0), GrayTextColor()}};
    const int i = m_shadowIndent;
    switch (m_drawType) {
    case dtNone:
        return {{QPoint(0, 0), text}};
    case dtShadow:
        // Both branches keep the offsets at zero or above, so the copies fit the extra room
        // adjustBounds adds. Indent 2 puts the dark copy at (2,2) and the text at (0,0); indent -3
        // puts the dark copy at (0,0) and the text at (3,3).
        if (i > 0)
            return {{QPoint(i, i), m_darkColor}, {QPoint(0, 0), text}};
        return {{QPoint(0, 0), m_darkColor}, {QPoint(-i, -i), text}};
    case dtLightRaised:
        return {{QPoint(0, 0), m_lightColor}, {QPoint(1, 1), text}};
    case dtHeavyRaised:
        return {{QPoint(-1, -1), m_lightColor}, {QPoint(1, 1), m_darkColor}, {QPoint(0, 0), text}};
    case dtLightInsert:
        return {{QPoint(1, 1), m_lightColor}, {QPoint(0, 0), text}};
    case dtHeavyInsert:
        return {{QPoint(1, 1), m_lightColor}, {QPoint(-1, -1), m_darkColor}, {QPoint(0, 0), text}};
    }
    return {{QPoint(0, 0), text}};
}

void TCustomExtLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    const QString text = drawnText();
    const int flags = textFlags(false);
    // Later copies cover earlier ones, so the order of the list decides what lies on top.
    for (const TDrawing& drawing : Drawings()) {
        p.setPen(drawing.color);
        p.drawText(rect().translated(drawing.offset), flags, text);
    }
}

void TCustomExtLabel::adjustBounds()
{
    if (!m_autoSize)
        return;
    QString text = drawnText();
    // With nothing visible to measure, a space stands in so that the label keeps the height of one
    // line.
    if (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&")))
        text = QStringLiteral(" ");
    const QFontMetrics fm(font());
    // When wrapping, the present width is the limit in which the lines break.
    const int limit = m_wordWrap ? width() : 32767;
    const QRect measured = fm.boundingRect(QRect(0, 0, limit, 32767), textFlags(true), text);
    // Room for the shifted copies: the size of the indent for a shadow, 2 pixels for the other
    // types.
    const int extra = m_drawType == dtShadow ? std::abs(m_shadowIndent) : 2;
    const int newWidth = measured.width() + extra;
    const int newHeight = measured.height() + extra;
    int left = x();
    // Keeps the right edge where it was. At x 100 and width 60, a new width of 40 moves the left
    // edge to 120, and the right edge stays at 160.
    if (m_alignment & Qt::AlignRight)
        left = x() + width() - newWidth;
    setGeometry(left, y(), newWidth, newHeight);
}

void TCustomExtLabel::grabAccelerator()
{
    // The earlier grab is given back first, or the label would go on answering to an old key.
    if (m_shortcutId) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    // A caption such as "&Name" yields Alt+N; without a marked letter the sequence is empty and
    // m_shortcutId stays 0.
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!key.isEmpty())
        m_shortcutId = grabShortcut(key);
}

bool TCustomExtLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == m_shortcutId) {
        if (m_focusControl && isEnabled() && m_showAccelChar && m_focusControl->isEnabled()
            && m_focusControl->isVisible() && m_focusControl->focusPolicy() != Qt::NoFocus)
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
        // The label's own shortcut counts as handled even when the control could not take the
        // focus.
        return true;
    }
    return QWidget::event(event);
}

void TCustomExtLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes the text's measurements, so the label is sized again.
    if (event->type() == QEvent::FontChange)
        adjustBounds();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

void TCustomExtLabel::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCustomExtLabel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TCustomExtLabel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TCustomExtLabel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}
