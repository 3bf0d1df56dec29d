/*
 * Spreads an input-method name over the descendants of a form and remembers the name last
 * activated. The component and the two free functions run one shared walk, and its kind decides
 * which inputs get the name and which have it cleared. Activation accepts only names reported by a
 * replaceable lister; with none set the list is empty and activation fails. The lister and the
 * active name are function-local statics, so the whole program shares them.
 */
#include "ImeUnit.h"
#include "FindFormDialogUnit.h"
#include "FindSimpleDialogUnit.h"
#include "QXDBGridUnit.h"
#include "QXEditUnit.h"
#include "QXNDBGridUnit.h"
#include "QxComponentFileUnit.h"
#include "QxComponentFunUnit.h"
#include <QWidget>

namespace {

enum class TWalk { SetForm, Apply, FindDialog };

bool isTextInput(const QObject* o)
{
    return o->property("EditType").toInt() == etString;
}

// The first matching type ends the work on an object, so each is handled at most once. The form
// can be null because TQXSetForm holds it in a QPointer.
void walk(QWidget* form, const QString& name, TWalk kind)
{
    if (!form)
        return;
    for (QObject* o : form->findChildren<QObject*>()) {
        const bool windowed = o->isWidgetType();
        // The tag exempts widgets alone, and the find dialogs' walk ignores it.
        if (kind != TWalk::FindDialog && windowed && TagOf(o) == 100)
            continue;
        if (auto* find = qobject_cast<TFindFormDialog*>(o)) {
            if (kind != TWalk::FindDialog)
                find->ImeName = name;
            continue;
        }
        if (auto* find = qobject_cast<TFindSimpleFormDialog*>(o)) {
            if (kind != TWalk::FindDialog)
                find->ImeName = name;
            continue;
        }
        if (auto* grid = qobject_cast<TQXNDBGrid*>(o)) {
            if (kind != TWalk::FindDialog)
                grid->ImeName.clear();
            continue;
        }
        if (auto* grid = qobject_cast<TQXDBGrid*>(o)) {
            // The plain grid keeps its input-method name as a property of the widget.
            grid->setProperty("ImeName", kind == TWalk::FindDialog ? name : QString());
            continue;
        }
        if (qobject_cast<TQXEdit*>(o) || qobject_cast<TQXComboBox*>(o) || qobject_cast<TQXDBComboEdit*>(o)
            || qobject_cast<TQXComboEdit*>(o) || qobject_cast<TQXDBEdit*>(o) || qobject_cast<TQXDBComboBox*>(o)) {
            // Outside find dialogs an input that is not of text type has its name wiped, not
            // merely left as it was.
            const bool give = kind == TWalk::FindDialog || isTextInput(o);
            o->setProperty("ImeName", give ? name : QString());
            continue;
        }
        if (qobject_cast<TQXListBox*>(o) || qobject_cast<TQXDBLookupListBox*>(o)
            || qobject_cast<TQXDBLookupComboBox*>(o)) {
            o->setProperty("ImeName", name);
            continue;
        }
    }
}

std::function<QStringList()>& lister()
{
    static std::function<QStringList()> f;
    return f;
}

QString& activeName()
{
    static QString name;
    return name;
}

} // namespace

TQXSetForm::TQXSetForm(QWidget* form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("QXSetForm"));
}

void TQXSetForm::SetImeName(const QString& name)
{
    ComponentImeName = name;
    walk(m_form, name, TWalk::SetForm);
}

void ApplyImeName(QWidget* form, const QString& name) { walk(form, name, TWalk::Apply); }

void ApplyFindDialogImeName(QWidget* form, const QString& name) { walk(form, name, TWalk::FindDialog); }

QStringList InstalledInputMethods()
{
    // Qt offers no list of switchable layouts; only a replaced lister names any.
    return lister() ? lister()() : QStringList();
}

void SetInstalledInputMethods(std::function<QStringList()> f) { lister() = std::move(f); }

bool ActivateInputMethod(const QString& name)
{
    // A refused name leaves the earlier one recorded.
    if (name.isEmpty() || !InstalledInputMethods().contains(name))
        return false;
    activeName() = name;
    return true;
}

QString ActiveInputMethodName() { return activeName(); }
