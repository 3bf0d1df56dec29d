#pragma once
// Enters the shell's own windows in the main window's menu: the users and
// rights window, the password change, the organisation window, the about box
// and the archive workspace.
void RegisterShellWindows();
