#pragma once
// What the small modal pick dialogs share: OK is modal result 1, a cancel or a
// plain close is 2; an "Esc button" is pressed by Esc instead of cancelling;
// with key preview the dialog sees every key before the focused control.
#include <QDialog>

class QPushButton;
class QKeyEvent;

class TPickDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TPickDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void Confirm() { done(mrOk); }
    void reject() override { done(mrCancel); }

protected:
    // Esc presses this button (when enabled and visible) instead of cancelling.
    void SetEscapeButton(QPushButton* button) { m_escapeButton = button; }
    // Sends every key of the dialog and its controls to FormKeyDown first.
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    // Answers true when the key was used.
    virtual bool FormKeyDown(QKeyEvent* event);
    // Presses a button the way a function key does: only when enabled and visible.
    static bool PressButton(QPushButton* button);
    // Buttons do not become the default merely by being there; Enter presses only a declared default.
    void NoAutoDefaults();

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_escapeButton = nullptr;
    bool m_keyPreview = false;
};
