#pragma once
// The .xlsx reader's parsing of one part on several threads: a thread cuts the
// inflated part into pieces at item ends, workers parse them, and the reader
// takes the results in their order.
#include "ZipPartUnit.h"
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace XlsxPieces {

// The end (one past ">") of the last "</...name>" in data that starts at or
// after from; -1 when none.
qsizetype lastCloseEnd(const QByteArray& data, const QByteArray& nameGt, qsizetype from);

// Where the items of a part lie and how a piece of them is made parseable.
class TPartCut {
public:
    enum TStart { More, Items, Empty, GiveUp };
    virtual ~TPartCut() = default;
    // Looks at the first bytes of the part (all of it when atEnd): Items with
    // *start where the items begin, Empty when there are none, More when more
    // bytes are needed.
    virtual TStart Start(const QByteArray& first, bool atEnd, qsizetype* start) = 0;
    // Makes the rest after the last cut the last piece; false to give up.
    virtual bool Finish(QByteArray* rest) const = 0;
    // The bytes parsed before and after a piece.
    virtual const QByteArray& Before() const = 0;
    virtual const QByteArray& After(bool last) const = 0;
};

// Parses one piece into a result; each thread has its own.
template <class TResult>
class TPieceParser {
public:
    virtual ~TPieceParser() = default;
    // false when the piece does not parse.
    virtual bool Parse(const TPartCut& cut, const QByteArray& piece, bool last, TResult& out) = 0;
};

template <class TResult>
using TPieceParserFactory = std::function<std::unique_ptr<TPieceParser<TResult>>()>;

template <class TResult>
class TPiecePipeline {
public:
    TPiecePipeline(TZipPackage& zip, const QString& part, qint64 limit, const QByteArray& itemName,
                   std::unique_ptr<TPartCut> cut, TPieceParserFactory<TResult> factory, int workers)
        : m_zip(zip), m_part(part), m_limit(limit), m_itemGt(itemName + '>'), m_cut(std::move(cut)),
          m_factory(std::move(factory)), m_own(m_factory())
    {
        m_maxAhead = 2 * workers + 2;
        m_splitter = std::thread([this] { split(); });
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~TPiecePipeline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_splitter.join();
        for (std::thread& t : m_workers)
            t.join();
    }

    // The next piece's result; false when the pipeline gave up. *end after the last piece.
    bool Next(TResult& result, bool* end)
    {
        *end = false;
        if (m_sawLast) {
            *end = true;
            return true;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Rather than wait, the reader parses a waiting piece itself.
        while (!m_failed && m_results.count(m_next) == 0) {
            if (m_jobs.empty()) {
                m_changed.wait(lock);
                continue;
            }
            TJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            parse(job, *m_own);
            lock.lock();
        }
        if (m_failed)
            return false;
        auto it = m_results.find(m_next);
        TChunk chunk = std::move(it->second);
        m_results.erase(it);
        ++m_next;
        m_bytesAhead -= chunk.Bytes;
        if (chunk.Failed)
            m_failed = true;
        lock.unlock();
        m_changed.notify_all();
        if (chunk.Failed)
            return false;
        // The result taken before goes back for a later piece: its buffers are not freed and allocated again.
        std::swap(result, chunk.Result);
        chunk.Result.Clear();
        m_sawLast = chunk.Last;
        lock.lock();
        m_spareResults.push_back(std::move(chunk.Result));
        return true;
    }

private:
    struct TChunk {
        TResult Result;
        qsizetype Bytes = 0;
        bool Failed = false;
        bool Last = false;
    };
    struct TJob {
        int Seq = 0;
        QByteArray Bytes;
        bool Last = false;
    };

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr qsizetype PieceBytes = 512; // many pieces from small inputs
#else
    static constexpr qsizetype PieceBytes = 256 * 1024;
#endif
    // An item longer than this is not cut around: the part is read alone.
    static constexpr qsizetype MaxPendingBytes = 4 * 1024 * 1024;
    // Bytes of pieces made and not yet taken by the reader.
    static constexpr qsizetype MaxBytesAhead = 8 * 1024 * 1024;
    // How far back a close tag may start in bytes already searched.
    static constexpr qsizetype CloseOverlap = 256;

    bool push(TJob job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] {
            return m_stop || m_failed
                || (m_produced - m_next < m_maxAhead && (m_bytesAhead == 0 || m_bytesAhead < MaxBytesAhead));
        });
        if (m_stop || m_failed)
            return false;
        ++m_produced;
        m_bytesAhead += job.Bytes.size();
        m_jobs.push_back(std::move(job));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    void fail()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
        m_changed.notify_all();
    }

    void split()
    {
        QString reason;
        if (!m_zip.OpenStream(m_part, m_limit, &reason))
            return fail();
        // Inflated straight into the bytes pending, which become the next piece whole.
        constexpr qsizetype ReadBytes = 64 * 1024;
        QByteArray pending;
        pending.reserve(PieceBytes + ReadBytes);
        bool started = false;
        int seq = 0;
        qsizetype searched = 0; // pending holds no item end that starts before this
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop || m_failed)
                    break;
            }
            const qsizetype had = pending.size();
            pending.resize(had + ReadBytes);
            const int n = m_zip.ReadChunk(pending.data() + had, int(ReadBytes), &reason);
            if (n < 0)
                return fail();
            pending.resize(had + n);
            if (!started) {
                qsizetype start = 0;
                switch (m_cut->Start(pending, n == 0, &start)) {
                case TPartCut::More:
                    if (n == 0 || pending.size() > MaxPendingBytes)
                        return fail();
                    continue;
                case TPartCut::GiveUp:
                    return fail();
                case TPartCut::Empty:
                    push(TJob{seq++, QByteArray(), true});
                    return;
                case TPartCut::Items:
                    pending.remove(0, start);
                    started = true;
                    break;
                }
            }
            if (n == 0) {
                if (!m_cut->Finish(&pending))
                    return fail();
                push(TJob{seq++, std::move(pending), true});
                return;
            }
            while (pending.size() >= PieceBytes) {
                const qsizetype cut = lastCloseEnd(pending, m_itemGt, searched);
                if (cut <= 0) {
                    if (pending.size() > MaxPendingBytes)
                        return fail();
                    searched = std::max<qsizetype>(0, pending.size() - CloseOverlap);
                    break;
                }
                // The piece keeps the bytes; the rest after its last item end (part of one item) moves on.
                QByteArray piece = std::move(pending);
                pending = QByteArray();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_spareBytes.empty()) {
                        pending = std::move(m_spareBytes.back());
                        m_spareBytes.pop_back();
                    }
                }
                pending.reserve(std::max(PieceBytes, piece.size() - cut) + ReadBytes);
                pending.append(piece.constData() + cut, piece.size() - cut);
                piece.truncate(cut);
                if (!push(TJob{seq++, std::move(piece), false}))
                    return;
                // What is left follows the last item end: none starts in it.
                searched = std::max<qsizetype>(0, pending.size() - CloseOverlap);
                if (cut < PieceBytes)
                    break;
            }
        }
    }

    void work()
    {
        std::unique_ptr<TPieceParser<TResult>> parser = m_factory();
        for (;;) {
            TJob job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_failed || !m_jobs.empty(); });
                if (m_stop || m_failed)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            parse(job, *parser);
        }
    }

    void parse(TJob& job, TPieceParser<TResult>& parser)
    {
        TChunk chunk;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spareResults.empty()) {
                chunk.Result = std::move(m_spareResults.back());
                m_spareResults.pop_back();
            }
        }
        chunk.Last = job.Last;
        chunk.Bytes = job.Bytes.size();
        chunk.Failed = !parser.Parse(*m_cut, job.Bytes, job.Last, chunk.Result);
        job.Bytes.truncate(0); // keeps its room
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.emplace(job.Seq, std::move(chunk));
            if (m_spareBytes.size() < size_t(m_maxAhead))
                m_spareBytes.push_back(std::move(job.Bytes));
        }
        m_changed.notify_all();
    }

    TZipPackage& m_zip;
    QString m_part;
    qint64 m_limit;
    QByteArray m_itemGt;
    std::unique_ptr<TPartCut> m_cut;
    TPieceParserFactory<TResult> m_factory;
    std::unique_ptr<TPieceParser<TResult>> m_own; // the reader's own, for the pieces it parses
    int m_maxAhead = 4;
    std::thread m_splitter;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TJob> m_jobs;
    std::map<int, TChunk> m_results;
    std::vector<TResult> m_spareResults; // results the reader is done with, cleared
    std::vector<QByteArray> m_spareBytes; // pieces parsed, emptied, their room kept
    int m_produced = 0;
    int m_next = 0; // the piece the reader takes next
    qsizetype m_bytesAhead = 0;
    bool m_stop = false;
    bool m_failed = false;
    bool m_sawLast = false;
};

// Parses the bytes before a piece, the piece and the bytes after it as one document.
bool feedPiece(TSaxParser& parser, const TPartCut& cut, const QByteArray& piece, bool last);

// The cuts of a worksheet's rows (inside <sheetData>) and of a shared-strings part.
std::unique_ptr<TPartCut> RowCut();
std::unique_ptr<TPartCut> StringCut();

} // namespace XlsxPieces
