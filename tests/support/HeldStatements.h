#pragma once
// Holds the background worker's statements where they would run until the
// test lets them go: the test counts what has arrived and decides when each
// one runs. Whatever is still held is let go when this ends.
#include "BackgroundQueryUnit.h"

#include <QAtomicInt>
#include <QSemaphore>

class THeldBackgroundStatements {
public:
    THeldBackgroundStatements()
    {
        SetBackgroundStatementHook([this](const QString&) {
            ++m_arrived;
            m_gate.acquire();
        });
    }
    ~THeldBackgroundStatements()
    {
        SetBackgroundStatementHook({});
        m_gate.release(100);
    }
    THeldBackgroundStatements(const THeldBackgroundStatements&) = delete;
    THeldBackgroundStatements& operator=(const THeldBackgroundStatements&) = delete;

    int Arrived() const { return m_arrived.loadRelaxed(); }
    void Release(int statements = 1) { m_gate.release(statements); }

private:
    QSemaphore m_gate;
    QAtomicInt m_arrived = 0;
};
