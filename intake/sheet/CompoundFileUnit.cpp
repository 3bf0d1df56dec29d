/*
 * Takes one named stream out of a compound file, and wraps a stream's bytes into a new minimal
 * one. ReadCompoundStream makes a TCompound over the caller's bytes and runs Load, which gathers
 * the FAT, directory, mini FAT and mini stream into members; only then can Stream look up a name
 * and copy its sectors. Both follow FAT links through readChain, which bounds the length, and test
 * each sector number against the bytes it stands for before copying. BuildCompoundFile shares only
 * the constants and lays out header, data, directory and FAT in that order.
 */
#include "CompoundFileUnit.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 MaxRegularSector = 0xFFFFFFFA;

// Keeps a reference to the file's bytes, so the QByteArray must outlive the object. Load appends
// to the members without clearing them, so an object serves one Load.
class TCompound {
public:
    explicit TCompound(const QByteArray& file) : m_file(file) {}
    bool Load(QString* reason);
    bool Stream(const QStringList& names, QByteArray* out, QString* reason);

private:
    // Neither reader checks its offset. The caller must have proved the bytes are there: by the
    // 512-byte size test for the header, by sectorValid for a sector.
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(m_file.constData() + at); }
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(m_file.constData() + at); }
    // Sector 0 starts one whole sector into the file, after the header: with shift 12, sector 2 is
    // at 3 << 12 = 12288. Widening before the add and the shift keeps large sector numbers from
    // overflowing.
    qint64 sectorOffset(quint32 sector) const { return (qint64(sector) + 1) << m_shift; }
    bool sectorValid(quint32 sector) const
    {
        return sector <= MaxRegularSector && sectorOffset(sector) + m_sectorSize <= m_file.size();
    }
    bool readChain(quint32 start, const std::vector<quint32>& fat, qint64 unit, qint64 limit,
                   std::vector<quint32>* chain, QString* reason) const;

    const QByteArray& m_file;
    int m_shift = 9;
    qint64 m_sectorSize = 512;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_directory;
    QByteArray m_miniStream;
};

// Collects the sector numbers from start up to EndOfChain. The table fat links them, unit is the
// size of one sector and limit the size of the bytes they lie in. Numbers are checked against the
// table only, so callers still test each one against the file or mini stream. A start of
// EndOfChain gives an empty chain and true.
bool TCompound::readChain(quint32 start, const std::vector<quint32>& fat, qint64 unit, qint64 limit,
                          std::vector<quint32>* chain, QString* reason) const
{
    chain->clear();
    quint32 sector = start;
    // A chain without repeats fits within both the table and the bytes, so reaching this length
    // before the end mark means a loop. A 40960-byte file with 4096-byte sectors and 1024 FAT
    // entries gives min(1024, 40960 / 4096 + 1) = 11.
    const size_t maxLength = size_t(std::min<qint64>(qint64(fat.size()), limit / unit + 1));
    while (sector != EndOfChain) {
        if (sector >= fat.size() || chain->size() >= maxLength) {
            *reason = QStringLiteral("damaged sector chain");
            return false;
        }
        chain->push_back(sector);
        sector = fat[sector];
    }
    return true;
}

bool TCompound::Load(QString* reason)
{
    // 512 bytes cover every header field read below; the last is FAT list slot 108, at 0x4C + 4 *
    // 108 = 508.
    if (m_file.size() < 512 || !m_file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        *reason = QStringLiteral("not a compound file");
        return false;
    }
    const quint16 shift = u16(0x1E);
    if (shift != 9 && shift != 12) {
        *reason = QStringLiteral("bad sector size");
        return false;
    }
    m_shift = shift;
    m_sectorSize = qint64(1) << shift;
    const quint32 fatSectors = u32(0x2C);
    const quint32 firstDirectory = u32(0x30);
    const quint32 firstMiniFat = u32(0x3C);
    const quint32 miniFatSectors = u32(0x40);
    quint32 difatSector = u32(0x44);
    const quint32 difatSectors = u32(0x48);
    const qint64 sectorsInFile = m_file.size() / m_sectorSize;
    // The FAT and DIFAT counts drive the loops and the reservation below, so they are held to what
    // the file could contain before any memory is taken on their word.
    if (fatSectors > sectorsInFile || difatSectors > sectorsInFile || miniFatSectors > sectorsInFile) {
        *reason = QStringLiteral("bad sector counts");
        return false;
    }
    // The FAT's own sectors: 109 in the header, the rest along the DIFAT chain.
    std::vector<quint32> fatList;
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(0x4C + 4 * i));
    // The last 4-byte slot of a DIFAT sector links to the next one: a 512-byte sector lists 512 /
    // 4 - 1 = 127 FAT sectors and has its link at 4 * 127 = 508.
    const qint64 perDifat = m_sectorSize / 4 - 1;
    for (quint32 k = 0; k < difatSectors && fatList.size() < fatSectors; ++k) {
        if (!sectorValid(difatSector)) {
            *reason = QStringLiteral("damaged DIFAT");
            return false;
        }
        const qint64 at = sectorOffset(difatSector);
        for (qint64 i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(at + 4 * i));
        difatSector = u32(at + 4 * perDifat);
    }
    const qint64 perSector = m_sectorSize / 4;
    m_fat.reserve(fatList.size() * size_t(perSector));
    // The order of the list matters: the entries of the i-th FAT sector describe sectors from i *
    // perSector on, so m_fat can be indexed by sector number.
    for (quint32 sector : fatList) {
        if (!sectorValid(sector)) {
            *reason = QStringLiteral("damaged FAT");
            return false;
        }
        const qint64 at = sectorOffset(sector);
        for (qint64 i = 0; i < perSector; ++i)
            m_fat.push_back(u32(at + 4 * i));
    }
    std::vector<quint32> chain;
    if (!readChain(firstDirectory, m_fat, m_sectorSize, m_file.size(), &chain, reason))
        return false;
    for (quint32 sector : chain) {
        if (!sectorValid(sector)) {
            *reason = QStringLiteral("damaged directory");
            return false;
        }
        m_directory.append(m_file.constData() + sectorOffset(sector), int(m_sectorSize));
    }
    // The root entry, the first 128 bytes, is read below without another check.
    if (m_directory.size() < 128) {
        *reason = QStringLiteral("empty directory");
        return false;
    }
    // Without a mini FAT, m_miniFat and m_miniStream stay empty, and Stream then fails for any
    // non-empty stream under 4096 bytes.
    if (miniFatSectors > 0 && firstMiniFat != EndOfChain && firstMiniFat != FreeSector) {
        if (!readChain(firstMiniFat, m_fat, m_sectorSize, m_file.size(), &chain, reason))
            return false;
        for (quint32 sector : chain) {
            if (!sectorValid(sector)) {
                *reason = QStringLiteral("damaged mini FAT");
                return false;
            }
            const qint64 at = sectorOffset(sector);
            for (qint64 i = 0; i < perSector; ++i)
                m_miniFat.push_back(u32(at + 4 * i));
        }
    }
    // The root entry's stream is the mini stream.
    const quint32 rootStart = qFromLittleEndian<quint32>(m_directory.constData() + 0x74);
    const quint64 rootSize = qFromLittleEndian<quint32>(m_directory.constData() + 0x78);
    if (!m_miniFat.empty() && rootStart != EndOfChain) {
        if (!readChain(rootStart, m_fat, m_sectorSize, m_file.size(), &chain, reason))
            return false;
        for (quint32 sector : chain) {
            if (!sectorValid(sector)) {
                *reason = QStringLiteral("damaged mini stream");
                return false;
            }
            m_miniStream.append(m_file.constData() + sectorOffset(sector), int(m_sectorSize));
        }
        // The chain yields whole sectors; what lies past the root entry's size is no mini sector.
        // A size of 640 leaves ten of 64 bytes.
        if (quint64(m_miniStream.size()) > rootSize)
            m_miniStream.truncate(qsizetype(rootSize));
    }
    return true;
}

// Scans the directory entries in stored order instead of walking their tree, then copies the
// chosen stream. On a failure after the match, out may hold part of the data, so it counts only
// when the result is true.
bool TCompound::Stream(const QStringList& names, QByteArray* out, QString* reason)
{
    // The entry of the first name that has one.
    const int entries = int(m_directory.size() / 128);
    const char* entry = nullptr;
    int rank = int(names.size());
    for (int e = 0; e < entries; ++e) {
        const char* candidate = m_directory.constData() + 128 * e;
        if (candidate[0x42] != 2)
            continue; // not a stream
        // The length is in bytes and includes the closing zero: 18 gives 18 / 2 - 1 = 8
        // characters, as for "Workbook".
        const quint16 nameBytes = qFromLittleEndian<quint16>(candidate + 0x40);
        if (nameBytes < 2 || nameBytes > 64)
            continue;
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(candidate), nameBytes / 2 - 1);
        // Only names ahead of the present match are tried: once names.at(1) has matched, only
        // names.at(0) can replace it. Of two entries with the same name the first one stands.
        for (int n = 0; n < rank; ++n)
            if (name.compare(names.at(n), Qt::CaseInsensitive) == 0) {
                entry = candidate;
                rank = n;
                break;
            }
    }
    if (entry) {
        const quint32 start = qFromLittleEndian<quint32>(entry + 0x74);
        const qint64 size = qFromLittleEndian<quint32>(entry + 0x78);
        if (size > m_file.size()) {
            *reason = QStringLiteral("stream larger than the file");
            return false;
        }
        out->clear();
        std::vector<quint32> chain;
        // Small streams lie in 64-byte mini sectors linked by the mini FAT, so the same start
        // number means another place than it does for a stream of 4096 bytes or more.
        if (size < 4096) {
            if (!readChain(start, m_miniFat, 64, m_miniStream.size(), &chain, reason))
                return false;
            for (quint32 sector : chain) {
                const qint64 at = qint64(sector) * 64;
                if (at + 64 > m_miniStream.size()) {
                    *reason = QStringLiteral("damaged mini stream");
                    return false;
                }
                out->append(m_miniStream.constData() + at, 64);
            }
        } else {
            if (!readChain(start, m_fat, m_sectorSize, m_file.size(), &chain, reason))
                return false;
            for (quint32 sector : chain) {
                if (!sectorValid(sector)) {
                    *reason = QStringLiteral("damaged stream");
                    return false;
                }
                out->append(m_file.constData() + sectorOffset(sector), int(m_sectorSize));
            }
        }
        // The chain must cover the declared size; the rest of its last sector is cut off. For 5000
        // bytes, ten 512-byte sectors give 5120, and 120 go.
        if (out->size() < size) {
            *reason = QStringLiteral("stream shorter than declared");
            return false;
        }
        out->truncate(qsizetype(size));
        return true;
    }
    *reason = QStringLiteral("no workbook stream");
    return false;
}

} // namespace

bool ReadCompoundStream(const QByteArray& file, const QStringList& names, QByteArray* stream, QString* reason)
{
    TCompound compound(file);
    return compound.Load(reason) && compound.Stream(names, stream, reason);
}

// For 10000 bytes the data takes sectors 0 to 2, the directory 3 and the FAT 4; with the header
// that makes 6 * 4096 = 24576 bytes.
QByteArray BuildCompoundFile(const QByteArray& source)
{
    constexpr qint64 sector = 4096;
    constexpr quint32 perFat = sector / 4;
    QByteArray stream = source;
    // The padding counts in the declared size: a 100-byte source becomes a 4096-byte "Workbook"
    // with zeros at its end.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0')); // stays out of the mini stream
    const quint32 dataSectors = quint32((stream.size() + sector - 1) / sector);
    quint32 fatSectors = 1;
    // The FAT also needs entries for the directory and for its own sectors: 1023 data sectors + 1
    // + 1 = 1025 entries, one too many for a single FAT sector, so a second is added.
    while (quint64(fatSectors) * perFat < quint64(dataSectors) + 1 + fatSectors)
        ++fatSectors;
    if (fatSectors > 109)
        return QByteArray(); // past what the header's FAT list holds (about 450 MB)
    const quint32 directorySector = dataSectors;
    const quint32 firstFat = dataSectors + 1;
    const quint32 total = dataSectors + 1 + fatSectors;

    QByteArray out(qsizetype(sector) * (total + 1), '\0');
    char* p = out.data();
    auto put16 = [](char* at, quint16 v) { qToLittleEndian(v, at); };
    auto put32 = [](char* at, quint32 v) { qToLittleEndian(v, at); };
    std::memcpy(p, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(p + 0x18, 0x003E);
    put16(p + 0x1A, 0x0004);
    put16(p + 0x1C, 0xFFFE);
    put16(p + 0x1E, 12);
    put16(p + 0x20, 6);
    put32(p + 0x28, 1);
    put32(p + 0x2C, fatSectors);
    put32(p + 0x30, directorySector);
    put32(p + 0x38, 4096);
    put32(p + 0x3C, EndOfChain);
    put32(p + 0x44, EndOfChain);
    for (int i = 0; i < 109; ++i)
        put32(p + 0x4C + 4 * i, quint32(i) < fatSectors ? firstFat + quint32(i) : FreeSector);

    // Numbers sectors as TCompound::sectorOffset does. These pointers hold only while out is not
    // resized.
    auto sectorAt = [&](quint32 s) { return p + sector * (qint64(s) + 1); };
    std::memcpy(sectorAt(0), stream.constData(), size_t(stream.size()));

    char* dir = sectorAt(directorySector);
    // Writes no closing zero for the name, as the buffer is zeroed already, but counts it in the
    // length.
    auto entry = [&](int index, const char16_t* name, quint8 type, quint32 child, quint32 start, quint32 size) {
        char* e = dir + 128 * index;
        int n = 0;
        for (; name[n]; ++n)
            put16(e + 2 * n, name[n]);
        put16(e + 0x40, quint16(2 * (n + 1)));
        e[0x42] = char(type);
        e[0x43] = 1; // black
        put32(e + 0x44, 0xFFFFFFFF);
        put32(e + 0x48, 0xFFFFFFFF);
        put32(e + 0x4C, child);
        put32(e + 0x74, start);
        put32(e + 0x78, size);
    };
    entry(0, u"Root Entry", 5, 1, EndOfChain, 0);
    entry(1, u"Workbook", 2, 0xFFFFFFFF, 0, quint32(stream.size()));
    // A 4096-byte directory sector has 32 entries; the unused ones must not link to entry 0, which
    // their zeroed fields would name.
    for (int i = 2; i < 32; ++i) {
        put32(dir + 128 * i + 0x44, 0xFFFFFFFF);
        put32(dir + 128 * i + 0x48, 0xFFFFFFFF);
        put32(dir + 128 * i + 0x4C, 0xFFFFFFFF);
    }

    // Fills every slot of the FAT sectors, also those past the file's end. In the 10000-byte
    // example slots 0 to 4 get 1, 2, EndOfChain, EndOfChain and 0xFFFFFFFD, the rest FreeSector.
    for (quint32 s = 0; s < fatSectors * perFat; ++s) {
        quint32 value = FreeSector;
        if (s < dataSectors)
            value = s + 1 < dataSectors ? s + 1 : EndOfChain;
        else if (s == directorySector)
            value = EndOfChain;
        else if (s >= firstFat && s < total)
            value = 0xFFFFFFFD;
        put32(sectorAt(firstFat + s / perFat) + 4 * (s % perFat), value);
    }
    return out;
}
