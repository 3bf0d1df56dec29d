#pragma once
// Small text routines and the environment routines of the workstation.
#include <QString>

// The text after as many zeros as make it n characters wide; a longer text keeps
// its last n characters. At most nine zeros are added.
QString PadWithZeros(const QString& text, int n);

// The n-th field after a separator (n >= 1), or the part after the last
// separator (n = -1, the whole text when there is none); "" otherwise.
QString GetDelimitedField(const QString& text, const QString& separator, int n);

int IntMax(int a, int b);
int IntMin(int a, int b);

// The program's own scratch folder under the platform's temporary folder,
// private to this user and created when missing; it ends with a separator.
// "" when no such folder can be made.
QString GetTempDirectory();
// The process's current folder.
QString GetWorkingDirectory();
bool IsDirectory(const QString& path);
// This computer's name, "" when the platform gives none.
QString GetLocalComputerName();
// The first IPv4 address of the host, dotted, followed by one blank; "" when
// the name does not resolve.
QString GetHostAddress(const QString& hostName);

// Removes table files of the old database engine (*.DB, *.MB, except
// SYS_BACK_TABLE.DB) left in the program's scratch folder. It never looks
// anywhere else, so a user's files, databases among them, are safe.
void DeleteBackupTableFiles();

// Every byte of the text (in the GBK code page) raised or lowered by the shift,
// modulo 256. The scrambled text holds one character per byte (0..255).
QString ScrambleText(int shift, const QString& text);
QString UnscrambleText(int shift, const QString& text);
