#pragma once
// Enters the shell's own windows in the main window's menu: the users and
// rights window, the password change, the organisation window and the about box.
void RegisterShellWindows();
