#pragma once
// The field-slot record layout of the record editors and the read-only view:
// 21 numbered slots in a fixed-size field area, filled from the field
// definitions of the record's top-level archive type.
//
// Every window that shows a record in slots owns one TSlotLayout on its field
// area. The layout creates all labels and data controls up front and later
// only binds, moves, captions, hides and widens them; LayoutFields runs once,
// from the window's show handler.
#include <QLabel>
#include <QList>
#include <QPointer>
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
inline constexpr int ParkedTop = 1000; // below every field area
// Slot n of 1..20 (the note row for 21).
int Row(int slot);
int Column(int slot);
int ControlLeft(int slot);
int ControlTop(int slot);
// The width of a control that covers k further cells to its right.
inline constexpr int WidthOverCells(int k) { return ControlWidth + CellPitch * k; }
} // namespace SlotGrid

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
    void Fit();
    int m_right;
};

class TSlotLayout : public QObject {
    Q_OBJECT
public:
    // Editor: plain edits, choice and date edits with a button; the note has tab order 21, and
    //   the note row moves by the first of the row rules that holds.
    // ReadOnlyView: every control a plain edit; the note has tab order 22; slot 2 widens only
    //   when its own slot is defined; the note row steps run one after the other.
    enum class TRules { Editor, ReadOnlyView };

    // Creates the 21 labels and 37 data controls on the field area. The key edit starts
    // in slot 1, bound to the key column on dataSource; every other control starts out of sight.
    TSlotLayout(QWidget* fieldArea, TSlotRecord record, QObject* dataSource, TRules rules = TRules::Editor);

    // ---- The operations of the layout ----
    // Lays the area out from an open definition query (rows in ascending FIELD_ORDER).
    // The query is neither repositioned afterwards nor closed: it belongs to the opener.
    void LayoutFields(TQXQuery* fieldQuery);
    void LayoutFields(const TFieldDefinitionRows& rows);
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
    TSlotRecord Record() const { return m_record; }
    TRules Rules() const { return m_rules; }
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

    // The display names of the key and title fields as the layout found them, for the windows
    // that the read-only view opens.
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
    void moveNote(int labelTop);
    QString column(const QString& base) const { return m_prefix + base; }

    QWidget* m_area;
    TSlotRecord m_record;
    QString m_prefix;
    TRules m_rules;
    QPointer<QObject> m_dataSource;
    std::array<TSlotLabel*, SlotGrid::SlotCount + 1> m_labels{};
    std::array<QPointer<QWidget>, SlotGrid::SlotCount + 1> m_slotControls{};
    QList<QWidget*> m_controls;
    QWidget* m_keyEdit = nullptr;
    QWidget* m_nameEdit = nullptr;
    QWidget* m_noteEdit = nullptr;
    int m_tabSequence = 0;
};
