/*
 * Gives a dialog its keys through one event filter that sits on the dialog, its inputs and its two
 * buttons. Only key presses are examined: F3 and F4 click a button, Enter in a listed input
 * becomes a Tab, and the rest takes its normal course. The filter is a child of the dialog and is
 * freed with it.
 */
#include "ShellKeysUnit.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

TDialogKeys::TDialogKeys(QWidget* dialog, QList<QWidget*> inputs, QAbstractButton* okButton,
                         QAbstractButton* cancelButton)
    : QObject(dialog), m_dialog(dialog), m_inputs(std::move(inputs)), m_ok(okButton), m_cancel(cancelButton)
{
    dialog->installEventFilter(this);
    for (QWidget* w : m_inputs)
        w->installEventFilter(this);
    // Both buttons must exist, since they are used without a null check. Qt makes push buttons in
    // a dialog auto-default, and Enter would then click one of them.
    for (QAbstractButton* b : {m_ok, m_cancel}) {
        b->installEventFilter(this);
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
}

bool TDialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The key counts as handled even when the button is disabled or hidden, so it goes no further.
    auto press = [](QAbstractButton* b) {
        if (b->isEnabled() && b->isVisible())
            b->click();
        return true;
    };
    switch (key->key()) {
    case Qt::Key_F3:
        return press(m_ok);
    case Qt::Key_F4:
        // Alt+F4 is left to the platform, where it closes the window.
        if (key->modifiers() & Qt::AltModifier)
            break;
        return press(m_cancel);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* input = qobject_cast<QWidget*>(watched); input && m_inputs.contains(input)) {
            // The same move as the Tab key's.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab passes through this same filter, matches no case there and reaches the
            // input. sendEvent returns after delivery, so an event on the stack is enough.
            QCoreApplication::sendEvent(input, &tab);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
