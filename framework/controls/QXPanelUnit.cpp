/*
 * Paints the panel as stacked rectangles, background, shadow and face, with the border line and
 * caption on top. The setters here store a value and request a repaint when it differs, and
 * paintEvent works the drawing out afresh. FaceRect and CaptionRect supply the geometry to
 * painting and callers alike, so labels placed with them line up with what is drawn.
 */
#include "QXPanelUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include <QApplication>
#include <QPainter>
#include <algorithm>

TQXPanel::TQXPanel(QWidget* parent) : QWidget(parent)
{
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    m_color = buttonFace;
    m_faceColor = buttonFace;
    m_colorHigh = BgrColor(0xE0E8E8);
    m_colorLow = BgrColor(0x688DA2);
    m_shadowColor = BgrColor(0x808080);
    // Qt no longer clears the widget before painting, so paintEvent has to cover the whole area
    // itself; its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 41);
}

void TQXPanel::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void TQXPanel::SetAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

#define QX_PANEL_SETTER(name, member)                                                                          \
    void TQXPanel::name(const QColor& color)                                                                   \
    {                                                                                                          \
        if (color == member)                                                                                   \
            return;                                                                                            \
        member = color;                                                                                        \
        update();                                                                                              \
    }
QX_PANEL_SETTER(SetColor, m_color)
QX_PANEL_SETTER(SetColor_High, m_colorHigh)
QX_PANEL_SETTER(SetColor_Low, m_colorLow)
QX_PANEL_SETTER(SetFaceColor, m_faceColor)
QX_PANEL_SETTER(SetShadowColor, m_shadowColor)
#undef QX_PANEL_SETTER

void TQXPanel::SetBorderLine(TBorderLine line)
{
    if (line == m_borderLine)
        return;
    m_borderLine = line;
    update();
}

void TQXPanel::SetShadowWidth(int width)
{
    // Clamped before the comparison: asking for 15 when the width is already 10 repaints nothing.
    width = std::clamp(width, 0, 10);
    if (width == m_shadowWidth)
        return;
    m_shadowWidth = width;
    update();
}

void TQXPanel::SetTextStyle(TTextStyle style)
{
    if (style == m_textStyle)
        return;
    m_textStyle = style;
    update();
}

// At 185 by 41 with a shadow of 2, d is 1 and the face runs from (0, 0) to (182, 38). An odd width
// puts the corner at -1, because s / 2 rounds down: with 3 the face starts one pixel outside the
// widget, where it is clipped.
QRect TQXPanel::FaceRect() const
{
    // The shadow is the client shrunk by half the width and moved right and down by
    // as much; the face lies the full width up and left of it.
    const int s = m_shadowWidth;
    const int d = s / 2;
    const int left = 2 * d - s;
    const int top = 2 * d - s;
    return QRect(QPoint(left, top), QPoint(width() - s - 1, height() - s - 1));
}

// One text line centred in the face: for a face from 0 to 38 and a font height of 15, top is (0 +
// 38 + 1 - 15) / 2 = 12.
QRect TQXPanel::CaptionRect() const
{
    const QRect face = FaceRect();
    const int textHeight = QFontMetrics(font()).height();
    const int top = (face.top() + face.bottom() + 1 - textHeight) / 2;
    return QRect(face.left(), top, face.width(), textHeight);
}

void TQXPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int s = m_shadowWidth;
    const int d = s / 2;
    // Each fill covers part of the one before, so the shadow stays visible only as a strip along
    // the right and bottom edges.
    p.fillRect(rect(), m_color);
    p.fillRect(QRect(QPoint(2 * d, 2 * d), QPoint(w - 1, h - 1)), m_shadowColor);
    p.fillRect(FaceRect(), m_faceColor);

    if (m_borderLine != blNone) {
        const QColor first = m_borderLine == blRaised ? m_colorHigh : m_colorLow;
        const QColor second = m_borderLine == blRaised ? m_colorLow : m_colorHigh;
        const int right = w - s - 1;
        const int bottom = h - s - 1;
        p.setPen(first);
        p.drawLine(0, bottom, 0, 0);
        p.drawLine(0, 0, right, 0);
        p.setPen(second);
        p.drawLine(right, 0, right, bottom);
        p.drawLine(right, bottom, 0, bottom);
    }

    if (m_caption.isEmpty())
        return;
    const QRect box = CaptionRect();
    const int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextExpandTabs;
    p.setFont(font());
    // The offset copy goes first so that the caption proper is drawn over it and only its edge
    // shows.
    if (m_textStyle != txNone) {
        p.setPen(m_colorHigh);
        p.drawText(m_textStyle == txRaised ? box.translated(-1, -1) : box.translated(1, 1), flags, m_caption);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box, flags, m_caption);
}
