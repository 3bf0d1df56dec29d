/*
 * Routes the keys of the small pick dialogs. With key preview on, an event filter offers each key
 * press to FormKeyDown before the control sees it; what is left over can reach keyPressEvent,
 * which handles Esc and Enter before QDialog does.
 */
#include "PickDialogUnit.h"
#include <QKeyEvent>
#include <QPushButton>

TPickDialog::TPickDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

bool TPickDialog::FormKeyDown(QKeyEvent*) { return false; }

bool TPickDialog::PressButton(QPushButton* button)
{
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

void TPickDialog::NoAutoDefaults()
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (!b->isDefault())
            b->setAutoDefault(false);
}

void TPickDialog::keyPressEvent(QKeyEvent* event)
{
    // The key is used up even when the button is disabled or hidden, so Esc then does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_escapeButton) {
        PressButton(m_escapeButton);
        return;
    }
    // Enter on a focused button presses it, as on the old platform.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && !b->isDefault()) {
            PressButton(b);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TPickDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (m_keyPreview && event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The window test leaves out keys that belong to a separate window, such as a popup.
        if (w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPickDialog::showEvent(QShowEvent* event)
{
    if (m_keyPreview) {
        // Installing a filter twice does not double it, so repeated shows are fine. Children added
        // later are covered from the next show.
        installEventFilter(this);
        for (QWidget* w : findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    QDialog::showEvent(event);
}
