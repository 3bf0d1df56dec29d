// Build step: writes the five default template files into the folder given.
#include "DefaultTemplatesUnit.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qx_make_templates FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const QString& id : DefaultTemplateIds()) {
        // Always rewritten, so a changed drawing reaches the files.
        QSaveFile file(folder.filePath(DefaultTemplateFileName(id)));
        const QByteArray bytes = DefaultTemplateStream(id);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "qx_make_templates: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
