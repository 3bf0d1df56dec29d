/*
 * Changes the document word and tells the open windows, after both texts hold their new values.
 */
#include "RunTimeNoticeUnit.h"
#include "QXFileUnit.h"

TRunTimeNotices* RunTimeNotices()
{
    static TRunTimeNotices notices;
    return &notices;
}

void SetDetailRecordWord(const QString& word)
{
    DetailRecordWord = word;
    DetailQueryProgramName = word + QStringLiteral("查询管理");
    emit RunTimeNotices()->DetailRecordWordChanged(word);
}
