#pragma once
// The record sets' control binding over widgets (focus, enabling, the focus
// colour, a control's text). A grid or a data-aware control installs it when
// it is made; the program installs it at start.

// Installs the widget binding unless a binding is installed already.
void InstallWidgetBinding();
