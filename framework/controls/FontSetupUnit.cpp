/*
 * Sets up the application's look: substitutes for the Windows font faces, a style with taller
 * rows, and the default font. ApplyInterfaceFont does all three in that order, while
 * InstallFontSubstitutions can also be called alone.
 */
#include "FontSetupUnit.h"
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFont>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleOption>

namespace {

// The rows of lists, trees and drop-down lists leave some air between their glyphs: at the
// interface font's size the platform's rows are so tight that the characters of two rows touch.
class TRoomyRowsStyle : public QProxyStyle {
public:
    static constexpr int RowAir = 6;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        // A combo box's drop-down rows can be measured as menu items; the widget test keeps real
        // menus at the platform's height.
        const bool dropDownRow = type == CT_MenuItem && qobject_cast<const QComboBox*>(widget);
        if (type == CT_ItemViewItem || dropDownRow) {
            const int text = option ? option->fontMetrics.height() : 0;
            // The height is only ever raised. With a font height of 14 the minimum is 20: a
            // platform row of 16 grows to 20, one of 24 stays.
            result.setHeight(std::max(result.height(), text + RowAir));
        }
        return result;
    }
};

} // namespace

void InstallFontSubstitutions()
{
    const QStringList song{QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC"),
                           QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")};
    const QStringList sans{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("AR PL SungtiL GB")};
    for (const char* face : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋_GB2312", "楷体_GB2312"})
        QFont::insertSubstitutions(QString::fromUtf8(face), song);
    for (const char* face : {"黑体", "SimHei", "Microsoft YaHei", "微软雅黑", "MS Sans Serif", "Arial", "Tahoma"})
        QFont::insertSubstitutions(QString::fromUtf8(face), sans);
}

void ApplyInterfaceFont()
{
    InstallFontSubstitutions();
    // A repeated call finds the style already in place and does not install another. QApplication
    // takes ownership of the new one.
    if (!dynamic_cast<TRoomyRowsStyle*>(QApplication::style()))
        QApplication::setStyle(new TRoomyRowsStyle);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    QApplication::setFont(font);
}
