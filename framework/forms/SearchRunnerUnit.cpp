/*
 * Runs a search statement on a query while a progress window is up, then reports the number of
 * records or that there were none. The overload for a fragment passes its text and values on.
 */
#include "SearchRunnerUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include <QApplication>

void RunSearchQuery(TQXQuery& query, const QString& sql, const QVariantList& values)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TQXThread progress;
    struct TCleanup {
        TQXThread& progress;
        ~TCleanup()
        {
            // Runs when the query throws too. After the normal Stop below, m_cursorSet is already
            // false, so this one pops no second cursor.
            progress.Stop();
            QApplication::restoreOverrideCursor();
        }
    } cleanup{progress};

    progress.SetCaption(QStringLiteral("正在读取数据，请稍候....."));
    progress.SetKind(crFind);
    progress.Start();
    query.CloseQuery();
    query.SetSql(sql, values);
    query.OpenQuery();
    progress.Stop();

    if (!query.IsEmpty()) {
        // One step on and back, so the grid shows the first record.
        query.Next();
        query.Prior();
        ShowWarning(QStringLiteral("共找到 ") + QString::number(query.TotalRecordCount())
                    + QStringLiteral(" 个符合条件的纪录"));
    } else {
        ShowWarning(QStringLiteral("没有找到符合条件的纪录"));
    }
}

void RunSearchQuery(TQXQuery& query, const TSqlFragment& statement)
{
    RunSearchQuery(query, statement.Sql, statement.Values);
}
