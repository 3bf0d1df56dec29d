#pragma once
// The keys of the small dialogs: F3 confirms, F4 cancels, Enter in an input
// moves on to the next control (the dialogs have no default button).
#include <QList>
#include <QWidget>

class QAbstractButton;

class TDialogKeys : public QObject {
    Q_OBJECT
public:
    // Watches the dialog and every input given; the buttons are pressed only while enabled.
    TDialogKeys(QWidget* dialog, QList<QWidget*> inputs, QAbstractButton* okButton, QAbstractButton* cancelButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_dialog;
    QList<QWidget*> m_inputs;
    QAbstractButton* m_ok;
    QAbstractButton* m_cancel;
};
