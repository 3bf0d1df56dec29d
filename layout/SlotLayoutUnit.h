#pragma once
// The field-slot record layout of the record editors and the read-only view:
// 21 numbered slots in a fixed-size field area, filled from the field
// definitions of the record's top-level archive type.
//
// Every window that shows a record in slots owns one TSlotLayout on its field
// area, made with that window's rule set (TSlotRules: the few points in which
// the editors and the view differ, as data). The layout creates all labels and
// data controls up front and later only binds, moves, captions, hides and
// widens them; LayoutFields runs once, from the window's show handler.
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>

class QObject;
class QWidget;
class TQXQuery;

// The caption of a slot that holds no field; the layout knows a slot's state by it alone.
inline const QString UndefinedSlotCaption = QStringLiteral("未定义");

// One row of SYS_ARCHIVE_FIELD_TABLE / SYS_ARCHIVE_DETAIL_FIELD_TABLE as the layout reads it:
// every column as text, a null as empty.
struct TFieldDefinitionRow {
    QString FieldName;   // FIELD_NAME, the record column
    QString DisplayName; // FIELD_DISPLAY_NAME, the slot's caption
    QString Order;       // FIELD_ORDER, the slot number as text
    QString FindType;    // FIELD_FIND_TYPE: "T", "DT" or "D"
};
using TFieldDefinitionRows = QList<TFieldDefinitionRow>;

// All rows of an open definition query from its first row on, in the query's order.
// A missing column raises the query's field-not-found error. The cursor is left at the end.
TFieldDefinitionRows ReadFieldDefinitions(TQXQuery* fieldQuery);

// Whose columns the slots show: the volume's, or the document's with "DETAIL_" in front.
enum class TSlotRecord { Master, Detail };
QString SlotColumnPrefix(TSlotRecord record);

// Slot geometry of the record editors (pixels within the field area).
namespace SlotGrid {
inline constexpr int SlotCount = 21;
inline constexpr int NoteSlot = 21;
inline constexpr int CellPitch = 201;
inline constexpr int ControlWidth = 135;
inline constexpr int ControlHeight = 20;
inline constexpr int NoteWidth = 738;
inline constexpr int NoteTop = 110;
inline constexpr int LabelDrop = 4;    // a label stands 4 pixels lower than its control
inline constexpr int LabelGap = 2;     // and ends 2 pixels before it
inline constexpr int LabelWidth = 36;  // a label's design width: three characters
inline constexpr int ParkedTop = 1000; // below every field area
// Slot n of 1..20 (the note row for 21).
int Row(int slot);
int Column(int slot);
int ControlLeft(int slot);
int ControlTop(int slot);
// The width of a control that covers k further cells to its right.
inline constexpr int WidthOverCells(int k) { return ControlWidth + CellPitch * k; }
} // namespace SlotGrid

// What tells the windows that lay out the slot grid apart. Each window picks one of the rule
// sets below (or a copy it adjusts); the placing code is the same for all of them.
struct TSlotRules {
    // One step of the note row's move: when every row named in EmptyRows is empty and every row
    // named in UsedRows holds a field, the note label goes to LabelTop (its edit 4 pixels higher);
    // with OnlyUpwards only while the label stands lower than that.
    struct TNoteStep {
        unsigned EmptyRows = 0; // RowMask(2..5)
        unsigned UsedRows = 0;
        int LabelTop = 0;
        bool OnlyUpwards = true;
    };
    static constexpr unsigned RowMask(int row) { return 1u << row; }

    TSlotRecord Record = TSlotRecord::Master;
    // The field area the window gives the layout (Panel1).
    QSize AreaSize{807, 173};
    // Choice and date edits carry their 19-pixel pick button; without, every control is a plain edit.
    bool PickButtons = true;
    // The note's tab position when a definition row places it (the default layout gives 21).
    int NoteTabOrder = 21;
    // Slot 2's control widens over empty neighbours only when slot 2 itself is defined.
    bool WidenSlot2OnlyWhenDefined = false;
    // The design Left of Label1 .. Label21 (index 0 unused); a label keeps Left + LabelWidth as its right edge.
    std::array<int, SlotGrid::SlotCount + 1> LabelLefts{};
    // The note row's steps in the order they are tried, and whether the first whose rows match ends the move.
    QList<TNoteStep> NoteSteps;
    bool FirstMatchingStepEnds = true;
};

namespace SlotRules {
// The volume editor (TEditArchivesForm): labels on the regular grid, 807 x 173.
const TSlotRules& VolumeEditor();
// The document editor (TEditArchivesDetailForm): the DETAIL_ columns, 807 x 171.
const TSlotRules& DocumentEditor();
// The intake record editor (TEditIntoArchivesForm): 807 x 150.
const TSlotRules& IntakeEditor();
// The read-only volume view (TShowArchivesForm): plain edits only, note at tab position 22,
// slot 2 widens only when defined, every note step runs; 807 x 139.
const TSlotRules& ReadOnlyView();
} // namespace SlotRules

// A right-aligned, self-sizing caption: its right edge stays where it is when the text changes.
class TSlotLabel : public QLabel {
    Q_OBJECT
public:
    TSlotLabel(QWidget* parent, int right, int top);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    int Right() const { return m_right; }
    void SetTop(int top);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fit();
    int m_right;
};

class TSlotLayout : public QObject {
    Q_OBJECT
public:
    // Creates the 21 labels and 37 data controls on the field area by the window's rule set. The key
    // edit starts in slot 1, bound to the key column on dataSource; every other control starts out of sight.
    TSlotLayout(QWidget* fieldArea, const TSlotRules& rules, QObject* dataSource);

    // ---- The operations of the layout ----
    // Lays the area out from an open definition query (rows in ascending FIELD_ORDER).
    // The query is neither repositioned afterwards nor closed: it belongs to the opener.
    void LayoutFields(TQXQuery* fieldQuery);
    void LayoutFields(const TFieldDefinitionRows& rows);
    // The read-only view fetches what it shows itself: the volume with ARCHIVE_RECORD_ID
    // archiveRecordId into record, which becomes the data source's data set, and the definitions
    // of the top-level type rootTypeId into fieldQuery, both ids bound; then lays out from them.
    // A query that fails to open has told the user and ends the layout with the silent abort.
    void LayoutVolumeView(TQXQuery* record, TQXQuery* fieldQuery, const QString& archiveRecordId,
                          const QString& rootTypeId);
    // Places one definition; the control that took it, or nullptr.
    QWidget* PlaceFieldInSlot(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);
    QWidget* PlaceDateField(const QString& fieldName, const QString& findType, double order, const QString& caption);
    QWidget* PlaceChoiceField(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);
    QWidget* PlaceTextField(const QString& fieldName, const QString& findType, double order, const QString& caption);
    QWidget* PlaceNumberField(const QString& fieldName, const QString& findType, double order,
                              const QString& caption);
    // Hides undefined slots, widens text controls over undefined neighbours and lifts the note row.
    void CompactLayout();
    // The name the document and intake editors use for the same step.
    void HideUndefinedSlots() { CompactLayout(); }

    // ---- The controls ----
    QWidget* FieldArea() const { return m_area; }
    TSlotRecord Record() const { return m_rules.Record; }
    const TSlotRules& Rules() const { return m_rules; }
    QObject* DataSource() const { return m_dataSource; }
    TSlotLabel* Label(int slot) const; // Label1 .. Label21
    QWidget* KeyEdit() const { return m_keyEdit; }   // QXDBEdit41
    QWidget* NameEdit() const { return m_nameEdit; } // QXDBEdit_ARCHIVE_NAME
    QWidget* NoteEdit() const { return m_noteEdit; } // QXDBEdit_TEXT_NOTE
    // A data control by its name ("QXDBEdit_TEXT_FIELD3", "QXDBComboEdit_DETAIL_DATE_FIELD1", "QXDBEdit41").
    QWidget* Control(const QString& name) const;
    QList<QWidget*> DataControls() const { return m_controls; }
    // The text control placed in slot 2..20, else nullptr.
    QWidget* SlotControl(int slot) const;
    bool SlotDefined(int slot) const;
    // A control stands in the visible grid (not parked below the area).
    static bool InSight(const QWidget* control);
    // The tab position the layout gave a control (0 when none).
    static int TabOrderOf(const QWidget* control);

    // The display names of the key and title fields as the layout found them ("资料编号" and
    // "资料名称" in the default layout), for the windows that the read-only view opens.
    QString KeyFieldCaption;
    QString NameFieldCaption;

    // Binding of a data control of the library (plain or combo edit).
    static void SetDataField(QWidget* control, const QString& field);
    static void SetDataSource(QWidget* control, QObject* source);
    static QString DataField(const QWidget* control);
    static QObject* DataSourceOf(const QWidget* control);

private:
    QWidget* makeEdit(const QString& name, const QString& column, int editKind, bool withButton);
    void bindAndStop(QWidget* control, int tabOrder);
    QWidget* place(QWidget* control, QWidget* twin, const QString& fieldName, double order, const QString& caption,
                   bool recordInSlot);
    void placeKey(const QString& caption);
    void placeNote(const QString& caption);
    void applyTabSequence();
    bool rowEmpty(int row) const; // rows 1..5
    bool rowsMatch(const TSlotRules::TNoteStep& step) const;
    void moveNote(int labelTop);
    QString column(const QString& base) const { return m_prefix + base; }

    QWidget* m_area;
    TSlotRules m_rules;
    QString m_prefix;
    QPointer<QObject> m_dataSource;
    std::array<TSlotLabel*, SlotGrid::SlotCount + 1> m_labels{};
    std::array<QPointer<QWidget>, SlotGrid::SlotCount + 1> m_slotControls{};
    QList<QWidget*> m_controls;
    QWidget* m_keyEdit = nullptr;
    QWidget* m_nameEdit = nullptr;
    QWidget* m_noteEdit = nullptr;
    int m_tabSequence = 0;
};
