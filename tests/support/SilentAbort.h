#pragma once
// Runs a handler that may end in the silent abort, as the program's event loop
// does: a refusal the user was told about ends that way, with no error shown.
#include "QXExceptions.h"
#include <functional>

namespace QxTest {

// True when the call ended in the silent abort.
inline bool Aborted(const std::function<void()>& click)
{
    try {
        click();
    } catch (const EAbort&) {
        return true;
    }
    return false;
}

// Presses a button as the user does, its handler whatever its state; false
// when a refusal ended in the silent abort.
template <class TButton>
bool Press(TButton* button)
{
    return !Aborted([button] { button->OnClick(button); });
}

} // namespace QxTest
