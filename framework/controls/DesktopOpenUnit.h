#pragma once
// Hands a local file to the desktop's program for its type. Where the desktop opens
// files through xdg-open, its answer comes later than the call: it may find no program
// for the type at all. The failure is then told on the main thread, once.
#include <QString>
#include <QUrl>
#include <functional>

// Starts the desktop's opening of url; false when it could not even be started (the
// failure handler does not run then). onFailure runs later when the desktop found no
// program for the file or its program could not be started.
bool OpenOnDesktop(const QUrl& url, std::function<void()> onFailure);

// The message that no program of this computer opens the file's type, naming the type
// by the file's extension ("PDF"), or by its kind of content when it has none.
QString NoProgramText(const QString& fileName);
