#pragma once
// Tells the open windows that a process-wide value they show has changed.
// The writer changes the value through the routine below; a window that shows
// the value (the main window's menu entry and tool button for the document
// word) connects to the signal, so the writer never reaches into its widgets.
#include <QObject>
#include <QString>

class TRunTimeNotices : public QObject {
    Q_OBJECT
signals:
    // DetailRecordWord and DetailQueryProgramName hold the new word.
    void DetailRecordWordChanged(const QString& word);
};

// The program's one notifier.
TRunTimeNotices* RunTimeNotices();

// Sets DetailRecordWord to the word and DetailQueryProgramName to the word + "查询管理", then tells.
void SetDetailRecordWord(const QString& word);
