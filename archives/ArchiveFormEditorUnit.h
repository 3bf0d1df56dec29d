#pragma once
// The archive workspace's way into the volume editor: its add and edit buttons and
// the double click on its grid hand the workspace's query, field rows, types,
// captions, shared checks and insert rules, rights and type picker to
// TEditArchivesForm and show it modally.
#include "EditArchivesFormUnit.h"

class TArchiveForm;

// The checks of the workspace, then the editor in the given mode; a refusal shows
// its box and raises the silent abort.
void OpenVolumeEditorFromWorkspace(TArchiveForm* form, TVolumeEditorOpenMode mode);
// Hooks the add and edit buttons and the grid's double click up to the editor.
void ConnectVolumeEditor(TArchiveForm* form);
