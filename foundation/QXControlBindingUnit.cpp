// TQXControlBinding: the one installed binding and the calls through it.
#include "QXControlBindingUnit.h"

namespace {

// A function-local static, null until a binding is installed.
TQXControlBinding*& installedBinding()
{
    static TQXControlBinding* binding = nullptr;
    return binding;
}

} // namespace

// Only the pointer is kept and nothing is deleted: the caller keeps the binding alive while it is
// installed, and can pass the returned one back later to restore it.
TQXControlBinding* SetControlBinding(TQXControlBinding* binding)
{
    TQXControlBinding* previous = installedBinding();
    installedBinding() = binding;
    return previous;
}

TQXControlBinding* ControlBinding()
{
    return installedBinding();
}

void FocusControl(QObject* control)
{
    if (control && installedBinding())
        installedBinding()->Focus(control);
}

void EnableControl(QObject* control, bool on)
{
    if (control && installedBinding())
        installedBinding()->SetEnabled(control, on);
}

void ColourControl(QObject* control, unsigned rgb)
{
    if (control && installedBinding())
        installedBinding()->SetBackground(control, rgb);
}

// An empty result can also mean that no binding is installed.
QString ControlShownText(const QObject* control)
{
    return control && installedBinding() ? installedBinding()->ShownText(control) : QString();
}
