#pragma once
// Stands in for the message boxes in tests: keeps every box shown and answers
// questions from a script (No when the script has run out).
#include "QXFun.h"
#include <QList>
#include <QStringList>

struct TRecordedMessage {
    TMessageKind kind;
    QString caption;
    QString text;
};

class TMessageRecorder : public TMessageSink {
public:
    TMessageRecorder();  // installs itself
    ~TMessageRecorder() override; // restores the previous sink

    bool Show(TMessageKind kind, QWidget* owner, const QString& caption, const QString& text) override;

    void Answer(bool yes) { m_answers << yes; }
    void Answers(std::initializer_list<bool> list) { for (bool b : list) m_answers << b; }
    // Runs when a box appears, before it is answered (to look at windows, for example).
    std::function<void(const TRecordedMessage&)> OnShow;

    QList<TRecordedMessage> Messages;
    QStringList Texts() const;
    QString LastText() const { return Messages.isEmpty() ? QString() : Messages.last().text; }
    bool IsEmpty() const { return Messages.isEmpty(); }
    void Clear() { Messages.clear(); }

private:
    QList<bool> m_answers;
    TMessageSink* m_previous;
};
