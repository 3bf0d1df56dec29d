#pragma once
// Gives the foundation's pick routines (lending status, value lists) their
// dialogs; the program calls it once at start.
void InstallPickDialogs();
