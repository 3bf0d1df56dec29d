#pragma once
// TQXDataSource: the data source between a form's query and its data-aware
// controls. On every state change of the query it recolours the form's input
// controls (browse colour and read-only while browsing, edit colour while
// inserting or editing), enables the buttons that suit the state, and then
// limits the record buttons by the user's rights.
//
// The controls are found on the owner form by class name and handled through
// their properties ("Tag", "ReadOnly", "Color", "FocusSavedColor",
// "ColorOnFocus", "ButtonEnabled"), so the foundation needs no control library.
// Buttons are any object with an "enabled" property (a button or an action).
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXQueryUnit.h"
#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class TQXDataSource : public QObject, public TQXDataSourceLink {
    Q_OBJECT

public:
    // The owner is the form whose controls it governs.
    explicit TQXDataSource(QObject* owner = nullptr);

    TQXQuery* DataSet() const { return m_dataSet; }
    void SetDataSet(TQXQuery* dataSet);
    TDataSetState State() const { return m_dataSet ? m_dataSet->State() : dsInactive; }
    // Neither inserting nor editing (no or a closed data set counts as browsing).
    bool Browsing() const;

    bool AutoEdit = false;

    // ---- Colours and the state handling switch ----
    QColor BrowseColor() const { return m_browseColor; }
    void SetBrowseColor(const QColor& color) { m_browseColor = color; }
    QColor EditColor() const { return m_editColor; }
    void SetEditColor(const QColor& color) { m_editColor = color; }
    QColor ColorOnFocus() const { return m_colorOnFocus; }
    void SetColorOnFocus(const QColor& color) { m_colorOnFocus = color; }
    bool ActiveColor = false;
    void SetActiveColor(bool on) override { ActiveColor = on; }

    // ---- Rights ----
    bool RightAdd = true;
    bool RightEdit = true;
    bool RightPrint = true;
    bool RightCheck = true;
    bool RightDelete = true;

    // ---- Modes: recolour only the master half (tags up to 499) or the detail half (500 and more) ----
    bool IS_MASTER_CHANGE = false;
    bool IS_DETAIL_CHANGE = false;

    // ---- Tool-bar buttons ----
    QPointer<QObject> ButtonNew, ButtonAdd, ButtonEdit, ButtonPrint, ButtonCheck, ButtonDelete, ButtonCancel,
        ButtonSave, ButtonFind, ButtonOther, ButtonPrior, ButtonNext, ButtonFirst, ButtonLast;
    // ---- Bit buttons ----
    QPointer<QObject> Button_Add, Button_New, Button_Edit, Button_Delete, Button_Find, Button_Prior, Button_Next,
        Button_First, Button_Last, Button_Check, Button_Print, Button_Save, Button_Cancel, Button_Close;
    // ---- Buttons usable only while browsing ----
    QPointer<QObject> SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5;

    // The form's own state-change handler; after HookStateChange it runs behind StateChanged.
    std::function<void(QObject* sender)> OnStateChange;
    // Drops the form's handler, hooked or not (a window that is being destroyed).
    void ClearHandlers()
    {
        OnStateChange = nullptr;
        m_formHandler = nullptr;
    }

    // Once per data source: puts StateChanged in front of the form's handler and runs it at once.
    void HookStateChange();
    bool Hooked() const { return m_hooked; }
    // The chained handler: the state handling when ActiveColor is on, then the form's handler.
    void StateChanged(QObject* sender);
    // enabled := right and enabled, for each assigned record button. A right never enables.
    void ApplyRights();
    // Recolours the owner form's input controls for the current state.
    void ApplyStateColors();

signals:
    // The data set was replaced (the data-aware controls take the new one).
    void DataSetChanged();

private:
    void dataSetStateChanged();

    QPointer<TQXQuery> m_dataSet;
    QMetaObject::Connection m_connection;
    QColor m_browseColor = BgrColor(0xE2FCF8);
    QColor m_editColor = BgrColor(0xFFFFFF);
    QColor m_colorOnFocus = BgrColor(0x000000);
    bool m_hooked = false;
    std::function<void(QObject* sender)> m_formHandler;
};
