#pragma once
// A folder chooser as a component: the owner keeps it and asks it when needed.
#include "QXTypes.h"
#include <QObject>
#include <QString>

class TDirOpenForm;
class QFont;

enum class TDialogType { Open = 0, Save = 1 };

class TOpenDirDialog : public QObject {
    Q_OBJECT

public:
    explicit TOpenDirDialog(QObject* owner = nullptr);
    ~TOpenDirDialog() override;

    TLanguage Language = GB;
    TDialogType DialogType = TDialogType::Open;

    bool Execute();
    // The chosen folder, trimmed, ending with a separator.
    QString GetDirectory() const;
    TDirOpenForm* Form() const { return m_form; }

    // The window's font for a language.
    static QFont LanguageFont(TLanguage language);

private:
    TDirOpenForm* m_form;
};
