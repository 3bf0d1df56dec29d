#pragma once
// A desktop session with no programs of its own: no display, no desktop environment and
// no browser named, so that xdg-open finds nothing to open a file with. What the
// variables held comes back when the scope ends.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace QxTest {

struct TBareDesktop {
    QList<QPair<QByteArray, QByteArray>> saved;
    TBareDesktop()
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
            if (qEnvironmentVariableIsSet(name))
                saved << qMakePair(QByteArray(name), qgetenv(name));
            qunsetenv(name);
        }
    }
    ~TBareDesktop()
    {
        for (const auto& [name, value] : saved)
            qputenv(name.constData(), value);
    }
};

} // namespace QxTest
