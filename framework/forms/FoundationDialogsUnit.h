#pragma once
// Gives the foundation's routines their dialogs: the value pick list
// (TSelectForm), the lending status choice (TFindStatusForm), the stored
// picture viewer (TShowPictureForm) and the folder chooser (TOpenDirDialog). Called once at start-up.
void InstallFoundationDialogs();
