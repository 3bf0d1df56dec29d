#pragma once
// What several benchmarks share besides the clock: the sizes they are given
// and the heap in use.
#include <QList>
#include <QString>
#include <initializer_list>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace QxBench {

// The sizes given as arguments, or the defaults when none is.
inline QList<int> SizesFromArguments(int argc, char** argv, std::initializer_list<int> defaults)
{
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    return sizes.isEmpty() ? QList<int>(defaults) : sizes;
}

// Heap memory in use, in KiB (-1 where the C library cannot tell).
inline long HeapKiB()
{
#ifdef __GLIBC__
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
#else
    return -1;
#endif
}

} // namespace QxBench
