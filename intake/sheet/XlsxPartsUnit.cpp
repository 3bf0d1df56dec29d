#include "XlsxPartsUnit.h"
#include <QDir>

namespace XlsxParts {

namespace {

QString resolveTarget(const QString& sourceDir, const QString& target)
{
    QString path = target.startsWith(u'/') ? target.mid(1)
                                           : (sourceDir.isEmpty() ? target : sourceDir + u'/' + target);
    path = QDir::cleanPath(path);
    if (path.startsWith(u"../") || path == u"..")
        return QString();
    return path;
}

} // namespace

bool parsePart(TZipPackage& zip, const QString& part, qint64 limit, TPartHandler& handler, const QString& what,
               QString* reason)
{
    TSaxParser parser;
    handler.Parser = &parser;
    parser.Reset(&handler);
    if (parser.ParsePart(zip, part, limit, reason))
        return true;
    if (!handler.Refusal.isEmpty())
        *reason = handler.Refusal;
    else if (!parser.Failure().isEmpty())
        *reason = what + parser.Failure();
    return false;
}

namespace {

class TRelationsHandler : public TPartHandler {
public:
    QString SourceDir;
    QHash<QString, TRelation>* ById = nullptr;
    QList<TRelation>* Ordered = nullptr;

    void StartElement(const char* name, const char** attrs) override
    {
        if (!same(name, "Relationship"))
            return;
        const char* mode = attribute(attrs, "TargetMode");
        if (mode && same(mode, "External"))
            return;
        TRelation relation{utf8(attribute(attrs, "Type")), resolveTarget(SourceDir, utf8(attribute(attrs, "Target")))};
        if (relation.Target.isEmpty())
            return;
        if (ById)
            ById->insert(utf8(attribute(attrs, "Id")), relation);
        if (Ordered)
            Ordered->append(relation);
    }
};

} // namespace

// The relationships of one part, by id; false when the part is damaged.
bool readRelations(TZipPackage& zip, const QString& relsPart, const QString& sourceDir,
                   QHash<QString, TRelation>* relations, QList<TRelation>* ordered, QString* reason)
{
    TRelationsHandler handler;
    handler.SourceDir = sourceDir;
    handler.ById = relations;
    handler.Ordered = ordered;
    return parsePart(zip, relsPart, SheetLimits::MaxSmallPartBytes, handler, QStringLiteral("damaged relationships: "),
                     reason);
}

} // namespace XlsxParts
