#pragma once
// Text put into an edit as the user's other input paths do: a paste from the
// clipboard (Ctrl+V with the focus in the edit) and a drop from another program.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace QxTest {

inline void PasteInto(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    edit->setFocus(Qt::OtherFocusReason);
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// The drop lands at the edit's left end; the edit need not have the focus.
inline void DropInto(QLineEdit* edit, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at(2, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

inline void PutInto(QLineEdit* edit, const QString& how, const QString& text)
{
    if (how == QLatin1String("drop"))
        DropInto(edit, text);
    else
        PasteInto(edit, text);
}

} // namespace QxTest
