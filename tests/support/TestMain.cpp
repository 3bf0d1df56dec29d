/*
 * Runs a test object's cases, leaving out those that need PostgreSQL when no server is configured.
 * ExecTests lists the class's own cases from its meta-object, takes away the marked ones and hands
 * the rest to QTest by name, as if they had been typed on the command line.
 */
#include "TestMain.h"
#include "TestDatabase.h"
#include <QByteArrayList>
#include <QMetaMethod>
#include <QSet>
#include <vector>

namespace QxTest {

namespace {

bool isCase(const QMetaMethod& m)
{
    if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0)
        return false;
    const QByteArray name = m.name();
    return !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase" && name != "init" &&
           name != "cleanup";
}

} // namespace

int ExecTests(QObject* test, int argc, char** argv)
{
    const QMetaObject* meta = test->metaObject();
    const int info = meta->indexOfClassInfo("PostgresCases");
    if (info < 0 || PostgresAvailable())
        return QTest::qExec(test, argc, argv);

    QSet<QByteArray> postgres;
    for (const QByteArray& n : QByteArray(meta->classInfo(info).value()).split(','))
        if (!n.trimmed().isEmpty())
            postgres.insert(n.trimmed());
    QByteArrayList cases;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (isCase(m))
            cases << m.name();
    }
    // A renamed or misspelt entry stops the program here; otherwise its case would run without a
    // server.
    for (const QByteArray& n : std::as_const(postgres))
        if (!cases.contains(n))
            qFatal("PostgresCases names no case of the test: %s", n.constData());

    // A command line that names cases of its own runs what it names.
    for (int i = 1; i < argc; ++i) {
        // QTest accepts a case with a data row, so "restore:sqlite" is compared as "restore".
        const QByteArray arg = QByteArray(argv[i]).split(':').first();
        if (cases.contains(arg))
            return QTest::qExec(test, argc, argv);
    }
    std::vector<char*> args(argv, argv + argc);
    QByteArrayList kept;
    for (const QByteArray& n : std::as_const(cases))
        if (!postgres.contains(n))
            kept << n;
    // The arguments point into the bytes of kept, so kept must stay alive and unchanged until
    // qExec returns. Cases a, b and c with b marked add the arguments a and c.
    for (QByteArray& n : kept)
        args.push_back(n.data());
    return QTest::qExec(test, int(args.size()), args.data());
}

} // namespace QxTest
