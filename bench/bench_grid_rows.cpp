// The heap a grid holds for the length of its list, whatever the rows held:
// a QTableView set up as the list windows' grids are (a hidden row header of
// fixed, equal heights) and the footer grid itself, each over a model that
// holds no rows but answers for N of them, the list's rows given at once and
// then grown to N by blocks as a list read on grows. Qt's row header keeps a
// record for every row it has (its height, how it may be resized, whether it
// is hidden, where it starts), in one list grown in powers of two.
//
//   bench_grid_rows [rows ...]      (default: 1000000 10000000)
#include "BenchCommon.h"
#include "DBGridEh.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <cstdio>

namespace {

// Rows answered, none held.
class TLongModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 20; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    void Reset(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    void Grow(int to)
    {
        beginInsertRows({}, m_rows, to - 1);
        m_rows = to;
        endInsertRows();
    }

private:
    int m_rows = 0;
};

// Heap held once the view shows a list of `rows`, the view already showing an empty one.
long measure(QTableView* view, int rows, bool byBlocks)
{
    TLongModel model;
    view->setModel(&model);
    view->resize(800, 600);
    view->show();
    QCoreApplication::processEvents();
    const long before = QxBench::HeapKiB();
    if (byBlocks) {
        // 256 rows, then as a list read on grows: by blocks, the rest at once when the count is known.
        model.Reset(256);
        for (int to = 512; to <= 16384; to += 256)
            model.Grow(to);
        model.Grow(rows);
    } else {
        model.Reset(rows);
    }
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const long after = QxBench::HeapKiB();
    view->setModel(nullptr);
    return after - before;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QList<int> sizes = QxBench::SizesFromArguments(argc, argv, {1000000, 10000000});
    for (int rows : sizes) {
        for (bool byBlocks : {false, true}) {
            QTableView bare;
            SetupGridView(&bare);
            const long plain = measure(&bare, rows, byBlocks);
            TDBGridEh grid;
            const long footed = measure(&grid, rows, byBlocks);
            std::printf("%9d rows %-10s  plain view +%7ld KiB (%5.2f bytes a row); footer grid +%7ld KiB (%5.2f bytes a row)\n",
                        rows, byBlocks ? "grown" : "at once", plain, plain * 1024.0 / rows, footed,
                        footed * 1024.0 / rows);
            std::fflush(stdout);
        }
    }
    return 0;
}
