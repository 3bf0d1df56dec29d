#pragma once
// A real warning box that the test closes as a user would, and the three ways a
// user puts text into the field that gets the keys afterwards: typed through the
// window, pasted with Ctrl+V, committed by an input method.
#include "ModalDriver.h"
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace ShellTest {

enum class TInputPath { Typed, Pasted, InputMethod };

// Closes the next message box with its button and remembers its text.
inline void CloseNextBox(QString* text)
{
    WhenModal<QMessageBox>([text](QMessageBox* box) {
        QVERIFY(box);
        *text = box->text();
        box->buttons().first()->click();
    });
}

// Puts the text in through the window, where the platform sends the keys: to the
// focus widget of the window, whether or not it is active.
inline void PutText(QWidget* window, TInputPath path, const QString& text)
{
    QWindow* handle = window->windowHandle();
    switch (path) {
    case TInputPath::Typed:
        for (QChar c : text)
            QTest::keyClick(handle, c.toLatin1());
        break;
    case TInputPath::Pasted:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
        break;
    case TInputPath::InputMethod: {
        // The platform reports the window's activation a moment after it is asked for.
        QTRY_VERIFY2_WITH_TIMEOUT(QGuiApplication::focusObject(), "no focus object takes the input method's text",
                                  2000);
        QObject* target = QGuiApplication::focusObject();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(target, &commit);
        break;
    }
    }
}

// The paths, each with a text longer than any limit, and what a 20-byte field keeps of it.
inline void AddInputPathRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        const QString b = row.Backend();
        row("typed") << int(TInputPath::Typed) << QString(30, u'a') << QString(20, u'a');
        row("pasted") << int(TInputPath::Pasted) << QString(30, u'b') << QString(20, u'b');
        row("input method") << int(TInputPath::InputMethod) << QString(15, u'档')
                                          << QString(10, u'档');
    });
}

} // namespace ShellTest
