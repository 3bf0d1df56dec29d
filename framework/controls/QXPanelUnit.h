#pragma once
// A panel drawn as a coloured face with a drop shadow, an optional one-pixel
// border line and an embossed caption.
#include <QColor>
#include <QWidget>

enum TBorderLine { blNone, blRaised, blLowered };
enum TTextStyle { txNone, txLowered, txRaised };

class TQXPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    explicit TQXPanel(QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    TBorderLine BorderLine() const { return m_borderLine; }
    void SetBorderLine(TBorderLine line);
    QColor Color_High() const { return m_colorHigh; }
    void SetColor_High(const QColor& color);
    QColor Color_Low() const { return m_colorLow; }
    void SetColor_Low(const QColor& color);
    QColor FaceColor() const { return m_faceColor; }
    void SetFaceColor(const QColor& color);
    QColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const QColor& color);
    int ShadowWidth() const { return m_shadowWidth; }
    void SetShadowWidth(int width); // kept within 0..10
    TTextStyle TextStyle() const { return m_textStyle; }
    void SetTextStyle(TTextStyle style);

    // The face and the caption's box as painted (for callers that place labels on the face).
    QRect FaceRect() const;
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tag = 0;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QColor m_color;
    TBorderLine m_borderLine = blRaised;
    QColor m_colorHigh;
    QColor m_colorLow;
    QColor m_faceColor;
    QColor m_shadowColor;
    int m_shadowWidth = 2;
    TTextStyle m_textStyle = txRaised;
};
