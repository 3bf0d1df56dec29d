#pragma once
// The live picture of a record layout in the field-settings windows: 21 slot
// buttons and, beside each, the read-only control a record editor shows for
// the field in that slot. It shows layout and captions only, never data.
#include "SlotLayoutUnit.h"
#include <QObject>
#include <QToolButton>
#include <array>

class TSlotPreview : public QObject {
    Q_OBJECT
public:
    // Builds the slot buttons and the preview controls on the preview panel (809 x 140).
    TSlotPreview(QWidget* previewPanel, TSlotRecord record);

    // Puts one field into the picture; the control that took it, or nullptr.
    QWidget* PlaceFieldInSlot(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);
    QWidget* PlaceDateField(const QString& fieldName, const QString& findType, double order, const QString& caption);
    QWidget* PlaceChoiceField(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);
    QWidget* PlaceTextField(const QString& fieldName, const QString& findType, double order, const QString& caption);
    QWidget* PlaceNumberField(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);

    // The picture of the stored definitions: the design state, then the key and title captions
    // and every row placed. Called when the window is shown and again whenever the definitions
    // change, so a moved or removed field leaves nothing stale behind.
    void ShowDefinitions(const TFieldDefinitionRows& rows);
    void ShowDefinitions(TQXQuery* fieldQuery);
    // The same, read afresh from the type's rows in the database: what the window shows after
    // the slot dialog has written.
    void ShowStoredDefinitions(const QString& archiveTypeId);
    // The picture of a type without definitions: fixed captions, nothing moved.
    void ShowDefaultPicture();
    // Back to the design state: every button "未定义", every control where it started.
    void Reset();

    QWidget* Panel() const { return m_panel; }
    QToolButton* SlotButton(int slot) const; // SpeedButton1 .. SpeedButton21
    // A preview control by name; both windows use the master names ("QXDBEdit_TEXT_FIELD3").
    QWidget* Control(const QString& name) const;
    QList<QWidget*> Controls() const { return m_controls; }
    // A control can be seen in the panel.
    bool InView(const QWidget* control) const;

    static int ButtonLeft(int column);
    static int ButtonWidth(int column);
    static int ControlLeft(int column);

private:
    struct TDesign {
        QWidget* control;
        QRect geometry;
        QString field;
    };
    QWidget* makeControl(const QString& base, int editKind, bool combo, const QRect& geometry);
    QWidget* place(QWidget* control, QWidget* companion, const QString& fieldName, double order,
                   const QString& caption);
    QWidget* placeNote(const QString& fieldName, const QString& caption);
    QString column(const QString& base) const { return m_prefix + base; }

    QWidget* m_panel;
    TSlotRecord m_record;
    QString m_prefix;
    std::array<QToolButton*, SlotGrid::SlotCount + 1> m_buttons{};
    QList<QWidget*> m_controls;
    QList<TDesign> m_design;
};
