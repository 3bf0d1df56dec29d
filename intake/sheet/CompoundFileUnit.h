#pragma once
// A bounds-checked reader of the compound file container that .xls workbooks
// live in, just enough to take one stream out by name: header, FAT with its
// DIFAT chain, directory, mini stream. Every sector number, chain and size is
// checked before use; a loop or a reference past the file is a damage.
#include <QByteArray>
#include <QString>

// The bytes of the stream named by the first of names the file holds, or
// false with the reason.
bool ReadCompoundStream(const QByteArray& file, const QStringList& names, QByteArray* stream, QString* reason);

// A fresh compound file (4096-byte sectors) holding only the stream, as
// "Workbook". The .xls reader hands FreeXL this rebuilt file, never the
// original, so FreeXL reads exactly the bytes that were checked.
QByteArray BuildCompoundFile(const QByteArray& stream);
