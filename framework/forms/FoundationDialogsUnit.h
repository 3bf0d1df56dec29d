#pragma once
// Gives the foundation's routines their dialogs: the value pick list
// (TSelectForm), the lending status choice (TFindStatusForm), the stored
// picture viewer (TShowPictureForm), the folder chooser (TOpenDirDialog), the
// restore's file dialog and the database link dialog (TSetServerLinkForm).
// Called once at start-up.
void InstallFoundationDialogs();
