#include "PickDialogUnit.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QColor>

namespace {

class TFocusColours : public QObject {
public:
    TFocusColours(QWidget* control, const QColor& normal, const QColor& onFocus)
        : QObject(control), m_normal(normal), m_onFocus(onFocus)
    {
        paint(control, control->hasFocus() ? m_onFocus : m_normal);
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            paint(static_cast<QWidget*>(watched), m_onFocus);
        else if (event->type() == QEvent::FocusOut)
            paint(static_cast<QWidget*>(watched), m_normal);
        return false;
    }

private:
    static void paint(QWidget* w, const QColor& c)
    {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Button, c);
        w->setPalette(pal);
    }
    QColor m_normal;
    QColor m_onFocus;
};

} // namespace

void SetFocusColours(QWidget* control, const QColor& normal, const QColor& onFocus)
{
    new TFocusColours(control, normal, onFocus);
}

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
        if (w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPickDialog::showEvent(QShowEvent* event)
{
    if (m_keyPreview) {
        installEventFilter(this);
        for (QWidget* w : findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    QDialog::showEvent(event);
}
