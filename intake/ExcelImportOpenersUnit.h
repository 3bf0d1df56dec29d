#pragma once
// Hands the Excel imports to the windows that open them: the document list's
// import button gets the document import. Called once at start-up.
void RegisterExcelImports();
