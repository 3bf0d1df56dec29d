#pragma once
// Gives the find dialogs of the controls their date picker (TDateForm).
// Called once at start-up, with the other dialogs.
void InstallFindDatePicker();
