/*
 * Declares the label with its drawing types, colours and sizing options. Values are set through
 * methods rather than fields because a change may need a new size, a repaint or another
 * accelerator grab. Drawings exposes what paintEvent will draw, so the effect can be examined
 * without painting.
 */
#pragma once
// A label whose caption is drawn raised, inset or with a shadow.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

// The types differ in the number, offsets and colours of the text copies. The heavy types use both
// the light and the dark colour, the light types only the light one, and dtShadow only the dark
// one.
enum TDrawType { dtNone, dtShadow, dtLightRaised, dtHeavyRaised, dtLightInsert, dtHeavyInsert };

class TCustomExtLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TCustomExtLabel(QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // The fill colour when not transparent (the palette's window colour, inherited by default).
    QColor Color() const { return palette().color(QPalette::Window); }
    // The colour lives in the widget's palette, not in a field of its own; the same holds for the
    // font colour.
    void SetColor(const QColor& color);
    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void SetFontColor(const QColor& color);

    TDrawType DrawType() const { return m_drawType; }
    void SetDrawType(TDrawType type);
    QColor LightColor() const { return m_lightColor; }
    void SetLightColor(const QColor& color);
    QColor DarkColor() const { return m_darkColor; }
    void SetDarkColor(const QColor& color);
    int ShadowIndent() const { return m_shadowIndent; }
    void SetShadowIndent(int indent); // values outside -50..50 are ignored
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control);

    // Both callbacks may be left empty. They receive the label itself as their argument.
    std::function<void(QObject*)> OnMouseEnter;
    std::function<void(QObject*)> OnMouseLeave;

    // The drawings of the caption in order, each as (offset, colour), the last in the font colour.
    struct TDrawing {
        // Shift of the whole text rectangle in pixels; negative values move it left or up.
        QPoint offset;
        QColor color;
    };
    QList<TDrawing> Drawings() const;
    // The colour of a disabled label's text.
    static QColor GrayTextColor();

protected:
    // The defaults call OnMouseEnter and OnMouseLeave. An override that does not call its base
    // version silences the callback.
    virtual void MouseEnter();
    virtual void MouseLeave();
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString drawnText() const;
    // The flags for measuring leave out the alignment, and wrap only when word wrap is on.
    int textFlags(bool measuring) const;
    void adjustBounds();
    void grabAccelerator();

    int m_tag = 0;
    QString m_caption;
    TDrawType m_drawType = dtLightRaised;
    QColor m_lightColor;
    QColor m_darkColor;
    // Pixels; the sign chooses the side on which the shadow falls.
    int m_shadowIndent = 2;
    bool m_transparent = false;
    bool m_autoSize = true;
    bool m_showAccelChar = true;
    bool m_wordWrap = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    // A QPointer turns null when the control is destroyed, so a late accelerator finds no control
    // instead of a dangling one.
    QPointer<QWidget> m_focusControl;
    // 0 means that no shortcut is grabbed.
    int m_shortcutId = 0;
};

class TQX3DLabel : public TCustomExtLabel {
    Q_OBJECT
public:
    explicit TQX3DLabel(QWidget* parent = nullptr) : TCustomExtLabel(parent) {}
};
