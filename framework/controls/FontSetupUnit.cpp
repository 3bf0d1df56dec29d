#include "FontSetupUnit.h"
#include <QApplication>
#include <QFont>
#include <QStringList>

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
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    QApplication::setFont(font);
}
