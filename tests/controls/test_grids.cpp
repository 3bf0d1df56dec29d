/*
 * Runs one empty test, so it passes once it starts.
 */
#include <QtTest>
class TestGrids : public QObject { Q_OBJECT private slots: void nothing() {} };
QTEST_MAIN(TestGrids)
#include "test_grids.moc"
