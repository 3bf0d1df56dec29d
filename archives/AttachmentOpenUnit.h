#pragma once
// Opening a stored picture or electronic document with the desktop's program.
// The bytes are written under the title's cleaned base name into a private
// folder of this process (one subfolder per opening, so two attachments with
// one title never overwrite each other), with no execute bit. Program and
// script types, told by the extension, by the first bytes and by the desktop's
// own type database, are opened only
// after a question that names the type; a picture only when its bytes decode
// as the picture type its extension claims. A title too long for a file name is cut
// before its extension. The desktop's answer is checked: a refusal is reported
// with the caller's failure text, and a desktop that finds no program for the
// type afterwards is told with the type named.
//
// The desktop call sits behind a small seam (SetAttachmentUrlOpener) so that
// tests record the opened file instead of starting a program.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// Opens a local file with the desktop's handler; true when the handler accepted it.
using TAttachmentUrlOpener = std::function<bool(const QUrl& url)>;
// Installs an opener (tests); an empty one restores QDesktopServices::openUrl.
// Returns the one it replaced.
TAttachmentUrlOpener SetAttachmentUrlOpener(TAttachmentUrlOpener opener);

// The title's last path part with "/", "\", ":" and control characters removed;
// leading dots dropped; what is left empty becomes "attachment".
QString CleanAttachmentName(const QString& title);

// The kind of program or script the attachment is ("" when it is none): the
// extension upper-cased (".EXE", ".SH"), or what its first bytes show
// ("ELF", "MZ", "#!").
QString ProgramTypeOf(const QString& name, const QByteArray& bytes);

// Whether the bytes decode as a picture of the extension's format (BMP, JPEG).
bool DecodesAsPicture(const QString& name, const QByteArray& bytes);

enum class TStoredKind { Picture, Document };

enum class TOpenOutcome {
    Opened,         // written and accepted by the desktop
    Declined,       // a program type, and the user said no
    NotAPicture,    // a picture whose bytes do not decode
    WriteFailed,    // the private folder or the file could not be written
    OpenFailed,     // the desktop refused it
};

// Writes and opens the attachment as above. Every outcome but Opened and
// Declined shows failureText ("图片取出过程发生错误" or "电子文档取出过程发生错误").
// writtenPath, when given, receives the file written.
TOpenOutcome OpenStoredAttachment(TStoredKind kind, const QString& title, const QByteArray& bytes,
                                  const QString& failureText, QString* writtenPath = nullptr);

// The private folder of this process (made on first use, mode 0700).
QString AttachmentFolder();

// The copies opened by this process go when it ends; folders that a program which
// ended without that left behind go at the next start.
void RemoveOpenedAttachments();
void RemoveStaleAttachmentFolders();
