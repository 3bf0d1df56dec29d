/*
 * Takes the place of the program's message sink while the object lives, keeping each message and
 * replying at once.
 */
#include "MessageRecorder.h"

TMessageRecorder::TMessageRecorder() { m_previous = SetMessageSink(this); }

TMessageRecorder::~TMessageRecorder() { SetMessageSink(m_previous); }

bool TMessageRecorder::Show(TMessageKind kind, QWidget*, const QString& caption, const QString& text)
{
    Messages << TRecordedMessage{kind, caption, text};
    // The hook runs before the answer is taken, so it can still queue one.
    if (OnShow)
        OnShow(Messages.last());
    if (kind != TMessageKind::Question)
        return true;
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

QStringList TMessageRecorder::Texts() const
{
    QStringList out;
    for (const auto& m : Messages)
        out << m.text;
    return out;
}
