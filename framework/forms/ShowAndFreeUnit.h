#pragma once
// ShowAndFree: the one way a window made for one showing is shown and freed.
// The openers of the lists, editors and choosers call it with what showing
// means for that window (exec, ShowModal, raise first).
#include <QPointer>

// Shows window through show(*window) and frees it, also when show throws. The
// window may free itself while shown; the guard sees that.
template <class Window, class Show>
void ShowAndFree(Window* window, Show show)
{
    QPointer<Window> guard(window);
    try {
        show(*window);
    } catch (...) {
        delete guard.data();
        throw;
    }
    delete guard.data();
}
