/*
 * Keeps one folder window for the life of the component and shows it again on each Execute. The
 * title and font are taken from the public fields just before the showing, so callers set those
 * first and read GetDirectory after a true answer.
 */
#include "OpenDirDialogUnit.h"
#include "DirOpenFormUnit.h"
#include "RegistryUnit.h"
#include <QDir>
#include <QFont>
#include <QLineEdit>

TOpenDirDialog::TOpenDirDialog(QObject* owner)
    : QObject(owner)
    , m_form(new TDirOpenForm)
{
}

// The window was made without a parent, so it must be deleted here.
TOpenDirDialog::~TOpenDirDialog() { delete m_form; }

QFont TOpenDirDialog::LanguageFont(TLanguage language)
{
    if (language == BIG5) {
        // 新細明體; where it is missing the traditional Song faces stand in for it.
        const QString face = QStringLiteral("新細明體");
        QFont::insertSubstitutions(face, {QStringLiteral("PMingLiU"), QStringLiteral("AR PL UMing TW"),
                                          QStringLiteral("Noto Serif CJK TC"), QStringLiteral("AR PL SungtiL GB")});
        QFont font(face);
        font.setPointSize(11);
        return font;
    }
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    return font;
}

bool TOpenDirDialog::Execute()
{
    m_form->setWindowTitle(DialogType == TDialogType::Open ? QStringLiteral("选择要保存的目录") : QStringLiteral("选择要存放的目录"));
    m_form->setFont(LanguageFont(Language));
    return m_form->exec() == TPickDialog::mrOk;
}

// Reads the edit as it stands, even after a cancel.
QString TOpenDirDialog::GetDirectory() const { return WithFolderSeparator(m_form->Edit1->text().trimmed()); }
