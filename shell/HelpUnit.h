#pragma once
// The help: one HTML file beside the program ("QXBArchives.html") with a section
// for each help context number, opened in the desktop's browser at the section of
// the window that is active.
#include <QString>
#include <QUrl>
#include <functional>

inline const QString HelpFileName = QStringLiteral("QXBArchives.html");

// Where the help file is looked for: the program's folder unless set otherwise.
QString HelpFolder();
void SetHelpFolder(const QString& folder); // "" gives back the program's folder
QString HelpFilePath();

// The help file's address at a context's section.
QUrl HelpUrl(int context);

// Opens a help address and answers whether the desktop took it. Tests put a
// recorder in; an empty opener gives back the desktop's.
using THelpOpener = std::function<bool(const QUrl&)>;
THelpOpener SetHelpOpener(THelpOpener opener);

// The desktop's opener. A browser started on a local file is given the file
// without its section, so a small page in the private temporary folder is
// opened instead, which forwards to the section.
bool OpenHelpOnDesktop(const QUrl& url);
// Writes that page and answers its path ("" when it cannot be written).
QString WriteHelpForwardPage(const QUrl& url);

// The help command: the section of the context, or a message that no help file
// is installed, or that it could not be opened.
void ShowHelp(int context);
