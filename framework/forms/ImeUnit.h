#pragma once
// The input-method name of a form's text inputs. The user picks one input
// method (SessionImeName); these appliers hand its name to the inputs of a form,
// which switch to it when they receive the focus.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

// The base forms' component: keeps its owner form and a few stored values.
class TQXSetForm : public QObject {
    Q_OBJECT
public:
    explicit TQXSetForm(QWidget* form);

    int ScreenWidth = 0;
    QString DataBaseName;
    QColor EditColor;
    QColor ColorOnFocus;

    // Sets ComponentImeName, then names the form's inputs.
    void SetImeName(const QString& name);

private:
    QPointer<QWidget> m_form;
};

// The same walk for forms without the component (inputs tagged 100 are left alone).
void ApplyImeName(QWidget* form, const QString& name);
// The find dialogs' walk: every text, number and date input gets the name.
void ApplyFindDialogImeName(QWidget* form, const QString& name);

// ---- The platform's input methods --------------------------------------------

// The input methods installed on the computer that the program can see (none
// where the platform has no switchable layouts). Tests replace the list.
QStringList InstalledInputMethods();
void SetInstalledInputMethods(std::function<QStringList()> lister); // empty restores the platform's
// Switches to an installed input method; records the name. Unknown names do nothing.
bool ActivateInputMethod(const QString& name);
// The name last activated ("" when none).
QString ActiveInputMethodName();
