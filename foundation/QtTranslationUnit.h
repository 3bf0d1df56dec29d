#pragma once
// Qt's own texts in Chinese: the file, print, page set-up, font and colour dialogs
// and the standard buttons speak the language of the program's own windows.
// Debian ships the catalogues in qt6-translations-l10n; a copy in "translations"
// beside the program is taken first, so an installation can bring its own.
#include <QString>

// Installs Qt's Chinese catalogue into the running application; false when none
// was found (Qt's texts then stay English).
bool InstallQtTranslations();
// Where the catalogue was looked for, in order.
QStringList QtTranslationFolders();
