#pragma once
// The main of a test program. Cases that need a PostgreSQL server are named in
// the test class's "PostgresCases" class info (a comma list); without
// QX_TEST_PG they are not run at all, so that nothing is reported as skipped.
//
//   Q_CLASSINFO("PostgresCases", "restore_refusedWhileOthersConnected")
//
// QX_TEST_MAIN starts a QApplication for tests of windows; QX_TEST_GUILESS_MAIN
// a QCoreApplication for the data library's tests, which link no widgets.
#include <QCoreApplication>
#include <QObject>
#include <QTest>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif

namespace QxTest {

// QTest::qExec, leaving out the PostgreSQL cases when no server is configured
// and the command line names no case of its own.
int ExecTests(QObject* test, int argc, char** argv);

} // namespace QxTest

#define QX_TEST_MAIN(TestObject)                                                                                      \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        QApplication app(argc, argv);                                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                      \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return QxTest::ExecTests(&tc, argc, argv);                                                                    \
    }

#define QX_TEST_GUILESS_MAIN(TestObject)                                                                              \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        QCoreApplication app(argc, argv);                                                                             \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return QxTest::ExecTests(&tc, argc, argv);                                                                    \
    }
