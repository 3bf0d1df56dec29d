#pragma once
// The general routines that need windows, beside the data layer's own in
// QXFun.h: the real message boxes with the window handling around every box
// (whose box it is, bringing that window forward, giving the activation back
// after it), bringing a window to the front, filling a combo box from a query,
// the screen-size warning and the wait cursor. The data layer shows its boxes
// and its wait through seams; every program linked with the controls gets these
// installed before main (see InstallWindowFun), so no program has to ask.
#include <QSqlQuery>
#include <QString>

class QComboBox;
class QWidget;

// Installs the real boxes and the wait cursor into the data layer; done once at
// start-up by itself, harmless to call again.
void InstallWindowFun();

// Brings the window to the front and gives it the keyboard focus.
void ForceFocusWindow(QWidget* window);

// Replaces the combo box's items with one field's text from every row of the query;
// a field the query does not have raises EDatabaseError and leaves the items.
void FillComboFromQuery(QComboBox* combo, QSqlQuery& query, const QString& fieldName);

// Warns when the primary screen is narrower than 1024 pixels. The display mode
// is left as it is.
void EnsureScreenResolution();
