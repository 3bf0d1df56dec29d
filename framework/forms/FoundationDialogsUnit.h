#pragma once
// Gives the foundation's routines their dialogs: the value pick list
// (TSelectForm), the lending status choice (TFindStatusForm) and the stored
// picture viewer (TShowPictureForm). Called once at start-up.
void InstallFoundationDialogs();
