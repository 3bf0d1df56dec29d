#pragma once
// Enters the windows in the main window's menu: the users and rights window,
// the password change, the organisation window, the archive type window, the
// archive workspace, the two query windows and the about box.
void RegisterShellWindows();
