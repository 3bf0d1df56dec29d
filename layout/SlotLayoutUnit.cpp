/*
 * Lays out a record's fields on a grid of four columns by five rows plus a note row, steered by a
 * rule set that differs per window. The constructor creates the labels and edits, nearly all
 * parked far below the grid; definition rows, or a built-in default when there are none, then bind
 * edits to the data source, move them into slots and caption the labels. Compacting follows, since
 * it judges a slot empty by its caption alone, and the Tab chain comes last because it depends on
 * where the controls ended up. Rule sets are built once, on first use, and each layout keeps its
 * own copy.
 */
#include "SlotLayoutUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Tab state lives in properties on the controls themselves: makeEdit, bindAndStop and place write
// it, and applyTabSequence turns it into Qt focus policies and a Tab chain at the end.
const char* const TabStopProperty = "TabStop";
const char* const TabOrderProperty = "TabOrder";
const char* const TabSequenceProperty = "qxTabSequence";

// The slots and note row that the grid shows; a control entirely outside them is out of sight.
const QRect VisibleGrid(0, 0, 807, SlotGrid::NoteTop + SlotGrid::ControlHeight);

// The whole number 2..20 that an order names exactly, else 0.
int slotOfOrder(double order, int first, int last)
{
    // The negated range test also turns away NaN, which fails both comparisons, and it keeps the
    // cast below within int. For 2..20, 6.0 gives 6, while 6.5, 1 and 21 give 0.
    if (!(order >= first && order <= last) || std::floor(order) != order)
        return 0;
    return int(order);
}

QString numbered(const QString& base, int i)
{
    return base + QString::number(i);
}

// Builds a bit set of one-based rows: rows({2, 3}) is 4 | 8 = 12. Row 1 is never asked about, as
// the key edit stands there.
constexpr unsigned rows(std::initializer_list<int> list)
{
    unsigned mask = 0;
    for (int r : list)
        mask |= TSlotRules::RowMask(r);
    return mask;
}

// Left = control left - 2 - 36, so slot 1 gets 63 - 38 = 25 and its right edge lies at 61. Index 0
// stays 0 and is not used.
std::array<int, SlotGrid::SlotCount + 1> regularLabelLefts()
{
    std::array<int, SlotGrid::SlotCount + 1> lefts{};
    for (int slot = 1; slot <= SlotGrid::SlotCount; ++slot)
        lefts[slot] = SlotGrid::ControlLeft(slot) - SlotGrid::LabelGap - SlotGrid::LabelWidth;
    return lefts;
}

// The intake editor's design (and the windows copied from it) has a few labels one pixel to the left.
std::array<int, SlotGrid::SlotCount + 1> shiftedLabelLefts()
{
    auto lefts = regularLabelLefts();
    for (int slot : {13, 15, 16, 17, 19, 20})
        --lefts[slot];
    return lefts;
}

// The editors: the first step whose rows match decides, moving the note only upwards, except
// that with rows 2 and 3 both empty it goes to row 2 outright.
const QList<TSlotRules::TNoteStep> EditorNoteSteps = {
    {rows({5}), rows({4}), 94, true},
    {rows({4}), rows({3}), 74, true},
    {rows({3}), rows({2}), 54, true},
    {rows({2, 3}), 0, 34, false},
};

// The view: every step runs, so the note ends in the highest empty row of 2 (with 3), 3, 4, 5.
const QList<TSlotRules::TNoteStep> ViewNoteSteps = {
    {rows({2, 3}), 0, 34, false},
    {rows({3}), 0, 54, true},
    {rows({4}), 0, 74, true},
    {rows({5}), 0, 94, true},
};

// Sets what the editors share; members not assigned here keep the defaults of TSlotRules, such as
// pick buttons on and the note at tab position 21.
TSlotRules editorRules(TSlotRecord record, QSize area, const std::array<int, SlotGrid::SlotCount + 1>& labels)
{
    TSlotRules r;
    r.Record = record;
    r.AreaSize = area;
    r.LabelLefts = labels;
    r.NoteSteps = EditorNoteSteps;
    r.FirstMatchingStepEnds = true;
    return r;
}

} // namespace

// ---- Rule sets ------------------------------------------------------------------------

const TSlotRules& SlotRules::VolumeEditor()
{
    // Built on the first call, which copies EditorNoteSteps; a call made while other files'
    // globals are still being initialised could come before that list exists.
    static const TSlotRules r = editorRules(TSlotRecord::Master, {807, 173}, regularLabelLefts());
    return r;
}

const TSlotRules& SlotRules::DocumentEditor()
{
    static const TSlotRules r = editorRules(TSlotRecord::Detail, {807, 171}, shiftedLabelLefts());
    return r;
}

const TSlotRules& SlotRules::IntakeEditor()
{
    static const TSlotRules r = editorRules(TSlotRecord::Master, {807, 150}, shiftedLabelLefts());
    return r;
}

const TSlotRules& SlotRules::ReadOnlyView()
{
    // Starts from the editor rules and overrides the differences. NoteSteps and
    // FirstMatchingStepEnds must change together, because the view's steps rely on running one
    // after another.
    static const TSlotRules r = [] {
        TSlotRules v = editorRules(TSlotRecord::Master, {807, 139}, shiftedLabelLefts());
        v.PickButtons = false;
        v.NoteTabOrder = 22;
        v.WidenSlot2OnlyWhenDefined = true;
        v.NoteSteps = ViewNoteSteps;
        v.FirstMatchingStepEnds = false;
        return v;
    }();
    return r;
}

// ---- Definition rows ------------------------------------------------------------

TFieldDefinitionRows ReadFieldDefinitions(TQXQuery* fieldQuery)
{
    TFieldDefinitionRows rows;
    // A missing or closed query yields no rows, which LayoutFields answers with the default layout
    // rather than an error.
    if (!fieldQuery || !fieldQuery->Active())
        return rows;
    // Rewinds first, so the result does not depend on where the caller left the cursor; the count
    // that bounds the loop is taken after the fetch.
    fieldQuery->First();
    fieldQuery->FetchAll();
    const int count = fieldQuery->RecordCount();
    for (int i = 0; i < count; ++i) {
        TFieldDefinitionRow row;
        row.FieldName = fieldQuery->Text(QStringLiteral("FIELD_NAME"));
        row.DisplayName = fieldQuery->Text(QStringLiteral("FIELD_DISPLAY_NAME"));
        row.Order = fieldQuery->Text(QStringLiteral("FIELD_ORDER"));
        row.FindType = fieldQuery->Text(QStringLiteral("FIELD_FIND_TYPE"));
        rows << row;
        fieldQuery->Next();
    }
    return rows;
}

QString SlotColumnPrefix(TSlotRecord record)
{
    return record == TSlotRecord::Detail ? QStringLiteral("DETAIL_") : QString();
}

// Zero-based, unlike the rows of TNoteStep and rowEmpty, which count from 1: slot 5 is row 1 here
// and row 2 there. Slots start at 1.
int SlotGrid::Row(int slot)
{
    return slot >= NoteSlot ? 5 : (slot - 1) / 4;
}

int SlotGrid::Column(int slot)
{
    return slot >= NoteSlot ? 0 : (slot - 1) % 4;
}

// Columns start at 63, 264, 465 and 666; a control of normal width in the last one ends at 801,
// inside the 807-pixel area.
int SlotGrid::ControlLeft(int slot)
{
    return 63 + CellPitch * Column(slot);
}

// Slots 1 to 4 stand at 10 and slots 17 to 20 at 90; slot 21 comes out at 110, the same as
// NoteTop.
int SlotGrid::ControlTop(int slot)
{
    return 10 + 20 * Row(slot);
}

// ---- Labels ---------------------------------------------------------------------

TSlotLabel::TSlotLabel(QWidget* parent, int right, int top) : QLabel(parent), m_right(right)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The x given here is provisional; fit, called through SetCaption, pulls the label left by its
    // text width but keeps this y, so the top must be set first.
    move(right, top);
    SetCaption(UndefinedSlotCaption);
}

void TSlotLabel::SetCaption(const QString& caption)
{
    setText(caption);
    fit();
}

void TSlotLabel::SetTop(int top)
{
    move(x(), top);
}

// The width was measured with the old font, so a font change from outside needs a new fit, or the
// text would be cut or drift from its right edge.
void TSlotLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

// Works from the stored right edge rather than the current geometry, so repeated changes cannot
// add up to a shift. With the edge at 61, a 48-pixel text starts at x 13.
void TSlotLabel::fit()
{
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(text());
    setGeometry(m_right - width, y(), width, std::max(12, fm.height()));
}

// ---- The layout -------------------------------------------------------------------

TSlotLayout::TSlotLayout(QWidget* fieldArea, const TSlotRules& rules, QObject* dataSource)
    : QObject(fieldArea), m_area(fieldArea), m_rules(rules), m_prefix(SlotColumnPrefix(rules.Record)),
      m_dataSource(dataSource)
{
    using namespace SlotGrid;
    // Labels come first with the undefined caption, so every slot counts as empty until a
    // definition captions it.
    for (int slot = 1; slot <= SlotCount; ++slot) {
        auto* label = new TSlotLabel(m_area, m_rules.LabelLefts[slot] + LabelWidth, ControlTop(slot) + LabelDrop);
        label->setObjectName(numbered(QStringLiteral("Label"), slot));
        m_labels[slot] = label;
    }

    const bool buttons = m_rules.PickButtons;
    m_keyEdit = makeEdit(QStringLiteral("QXDBEdit41"), column("ARCHIVE_ID"), etString, false);
    m_keyEdit->move(ControlLeft(1), ControlTop(1));
    // The key edit alone gets its data source here; the others have a column name but no source
    // until bindAndStop connects them.
    SetDataSource(m_keyEdit, m_dataSource);
    m_nameEdit = makeEdit("QXDBEdit_" + column("ARCHIVE_NAME"), column("ARCHIVE_NAME"), etString, false);
    // Each text column gets two edits, a plain one and a pick one, because the definitions decide
    // later which is needed. Without pick buttons both are plain, yet the QXDBComboEdit_ name
    // stays, so lookups by name work under all rule sets.
    for (int i = 1; i <= 12; ++i) {
        const QString col = column(numbered("TEXT_FIELD", i));
        makeEdit("QXDBEdit_" + col, col, etString, false);
        makeEdit("QXDBComboEdit_" + col, col, etString, buttons);
    }
    for (int i = 1; i <= 4; ++i) {
        const QString col = column(numbered("DATE_FIELD", i));
        makeEdit("QXDBComboEdit_" + col, col, etDate, buttons);
    }
    for (int i = 1; i <= 6; ++i) {
        const QString col = column(numbered("NUMBER_FIELD", i));
        // The downcast holds because both classes that makeEdit creates derive from TQXEditCore.
        auto* edit = static_cast<TQXEditCore*>(makeEdit("QXDBEdit_" + col, col, etFloat, false));
        edit->SetMaxLength(12);
    }
    m_noteEdit = makeEdit("QXDBEdit_" + column("TEXT_NOTE"), column("TEXT_NOTE"), etString, false);
    // 738 equals WidthOverCells(3), so the note spans all four columns.
    m_noteEdit->resize(NoteWidth, ControlHeight);
}

// The field area is the parent of each edit and owns it; m_controls merely lists them for lookup
// by name and for the Tab chain.
QWidget* TSlotLayout::makeEdit(const QString& name, const QString& column, int editKind, bool withButton)
{
    TQXEditCore* edit;
    if (withButton) {
        auto* combo = new TQXDBComboEdit(m_area);
        combo->SetButtonWidth(19);
        combo->SetGlyphKind(gkEllipsis); // a blank button gives the user no hint that it picks a value
        edit = combo;
    } else {
        edit = new TQXDBEdit(m_area);
    }
    edit->setObjectName(name);
    edit->SetEditType(TEditTypes(editKind));
    edit->SetColorOnFocus(QColor(0, 255, 255)); // clAqua
    // Parked at y 1000 and out of the Tab chain: an edit that no definition places is never seen
    // and cannot be reached by Tab.
    edit->setGeometry(SlotGrid::ControlLeft(1), SlotGrid::ParkedTop, SlotGrid::ControlWidth, SlotGrid::ControlHeight);
    edit->setProperty(TabStopProperty, false);
    edit->setFocusPolicy(Qt::ClickFocus);
    SetDataField(edit, column);
    m_controls << edit;
    return edit;
}

TSlotLabel* TSlotLayout::Label(int slot) const
{
    return slot >= 1 && slot <= SlotGrid::SlotCount ? m_labels[slot] : nullptr;
}

// Exact match on the object name, nullptr when there is none. The placing methods use the result
// unchecked, which holds because they first match the field name against the very columns the
// constructor used to build the names.
QWidget* TSlotLayout::Control(const QString& name) const
{
    for (QWidget* c : m_controls)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

// Date and number fields give nullptr even when they stand in the slot, since place records only
// the controls that may widen.
QWidget* TSlotLayout::SlotControl(int slot) const
{
    return slot >= 2 && slot <= 20 ? m_slotControls[slot].data() : nullptr;
}

// An empty caption counts as defined, while a definition whose display name is the undefined text
// itself leaves its slot looking empty. Slots outside 1..21 are not defined.
bool TSlotLayout::SlotDefined(int slot) const
{
    const TSlotLabel* label = Label(slot);
    return label && label->Caption() != UndefinedSlotCaption;
}

bool TSlotLayout::InSight(const QWidget* control)
{
    // Judged by geometry alone, not by Qt's visibility, so it also works before the window is
    // shown. The grid ends at y 130, well above the parking position.
    return control && VisibleGrid.intersects(control->geometry());
}

int TSlotLayout::TabOrderOf(const QWidget* control)
{
    return control ? control->property(TabOrderProperty).toInt() : 0;
}

// The two edit classes are tried in turn, as the call is not reached through their shared base;
// null or any other widget is silently ignored.
void TSlotLayout::SetDataField(QWidget* control, const QString& field)
{
    if (auto* e = qobject_cast<TQXDBEdit*>(control))
        e->SetDataField(field);
    else if (auto* c = qobject_cast<TQXDBComboEdit*>(control))
        c->SetDataField(field);
}

void TSlotLayout::SetDataSource(QWidget* control, QObject* source)
{
    if (auto* e = qobject_cast<TQXDBEdit*>(control))
        e->SetDataSource(source);
    else if (auto* c = qobject_cast<TQXDBComboEdit*>(control))
        c->SetDataSource(source);
}

QString TSlotLayout::DataField(const QWidget* control)
{
    if (auto* e = qobject_cast<const TQXDBEdit*>(control))
        return e->DataField();
    if (auto* c = qobject_cast<const TQXDBComboEdit*>(control))
        return c->DataField();
    return {};
}

QObject* TSlotLayout::DataSourceOf(const QWidget* control)
{
    if (auto* e = qobject_cast<const TQXDBEdit*>(control))
        return e->DataSource();
    if (auto* c = qobject_cast<const TQXDBComboEdit*>(control))
        return c->DataSource();
    return nullptr;
}

// Data source, tab stop and (when given) the tab position.
void TSlotLayout::bindAndStop(QWidget* control, int tabOrder)
{
    SetDataSource(control, m_dataSource);
    control->setProperty(TabStopProperty, true);
    // place passes 0 to bind a control without ranking it, then sets the position itself if the
    // order names a slot. The running number records who was ranked last, which settles ties in
    // applyTabSequence.
    if (tabOrder > 0) {
        control->setProperty(TabOrderProperty, tabOrder);
        control->setProperty(TabSequenceProperty, ++m_tabSequence);
    }
}

// ---- Field loading ----------------------------------------------------------------

void TSlotLayout::LayoutFields(TQXQuery* fieldQuery)
{
    LayoutFields(ReadFieldDefinitions(fieldQuery));
}

// No move is needed, as the constructor already put the key edit in slot 1. Its definition's
// FIELD_ORDER has no say in this.
void TSlotLayout::placeKey(const QString& caption)
{
    m_labels[1]->SetCaption(caption);
    SetDataField(m_keyEdit, column("ARCHIVE_ID"));
    bindAndStop(m_keyEdit, 1);
}

// Starts at the lowest position, 110; CompactLayout may lift it afterwards. The edit leaves its
// parking place only here or in the default layout.
void TSlotLayout::placeNote(const QString& caption)
{
    m_labels[SlotGrid::NoteSlot]->SetCaption(caption);
    SetDataField(m_noteEdit, column("TEXT_NOTE"));
    bindAndStop(m_noteEdit, m_rules.NoteTabOrder);
    m_noteEdit->move(SlotGrid::ControlLeft(1), SlotGrid::NoteTop);
}

void TSlotLayout::LayoutFields(const TFieldDefinitionRows& rows)
{
    // Default layout with key, title and note. The title edit is not entered in m_slotControls, so
    // CompactLayout keeps its normal width, and with rows 2 to 5 empty the note rises to directly
    // under the first row.
    if (rows.isEmpty()) {
        placeKey(QStringLiteral("资料编号"));
        m_labels[2]->SetCaption(QStringLiteral("资料名称"));
        SetDataField(m_nameEdit, column("ARCHIVE_NAME"));
        bindAndStop(m_nameEdit, 2);
        m_nameEdit->move(SlotGrid::ControlLeft(2), SlotGrid::ControlTop(2));
        m_labels[SlotGrid::NoteSlot]->SetCaption(QStringLiteral("备注"));
        SetDataField(m_noteEdit, column("TEXT_NOTE"));
        bindAndStop(m_noteEdit, 21);
        m_noteEdit->move(SlotGrid::ControlLeft(1), SlotGrid::NoteTop);
        KeyFieldCaption = QStringLiteral("资料编号");
        NameFieldCaption = QStringLiteral("资料名称");
    } else {
        for (const TFieldDefinitionRow& row : rows) {
            if (row.FieldName == column("ARCHIVE_ID")) {
                placeKey(row.DisplayName);
                KeyFieldCaption = row.DisplayName;
            }
            if (row.FieldName == column("TEXT_NOTE"))
                placeNote(row.DisplayName);
            // Runs for key and note rows too, where it finds no matching column and returns
            // nullptr.
            PlaceFieldInSlot(row.FieldName, row.FindType, MoneyTextToFloat(row.Order), row.DisplayName);
        }
    }
    CompactLayout();
    applyTabSequence();
}

void TSlotLayout::LayoutVolumeView(TQXQuery* record, TQXQuery* fieldQuery, const QString& archiveRecordId,
                                   const QString& rootTypeId)
{
    // Skipped when the data source is gone or of another class; the query is then still opened and
    // the slots are still laid out.
    if (auto* ds = qobject_cast<TQXDataSource*>(m_dataSource.data()))
        ds->SetDataSet(record);
    record->SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                   {archiveRecordId});
    record->OpenQuery();
    fieldQuery->CloseQuery();
    fieldQuery->SetSql(
        QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"),
        {rootTypeId});
    fieldQuery->OpenQuery();
    LayoutFields(fieldQuery);
}

// ---- Placing ------------------------------------------------------------------------

QWidget* TSlotLayout::PlaceFieldInSlot(const QString& fieldName, const QString& findType, double order,
                                       const QString& caption)
{
    // At most one step takes a field: "D" and "DT" are each handled once, and text and number,
    // which share "T", look for different columns. A type that does not fit the column, such as
    // "T" on DATE_FIELD1, places nothing.
    if (QWidget* c = PlaceDateField(fieldName, findType, order, caption))
        return c;
    if (QWidget* c = PlaceChoiceField(fieldName, findType, order, caption))
        return c;
    if (QWidget* c = PlaceTextField(fieldName, findType, order, caption))
        return c;
    return PlaceNumberField(fieldName, findType, order, caption);
}

QWidget* TSlotLayout::place(QWidget* control, QWidget* twin, const QString& fieldName, double order,
                            const QString& caption, bool recordInSlot)
{
    SetDataField(control, fieldName);
    // The twin on the same column is sent back to parking, so two edits of one column never show
    // together, even if an earlier row had placed the other.
    if (twin)
        twin->move(twin->x(), SlotGrid::ParkedTop);
    bindAndStop(control, 0);
    // Order 6 puts the control at x 264, y 30. An order outside 2..20 leaves it bound but parked,
    // with no label and no tab position. When two fields name one slot, the later caption replaces
    // the earlier.
    if (const int n = slotOfOrder(order, 2, 20)) {
        control->setProperty(TabOrderProperty, n);
        control->setProperty(TabSequenceProperty, ++m_tabSequence);
        control->move(SlotGrid::ControlLeft(n), SlotGrid::ControlTop(n));
        m_labels[n]->SetCaption(caption);
        if (recordInSlot)
            m_slotControls[n] = control;
    }
    return control;
}

QWidget* TSlotLayout::PlaceDateField(const QString& fieldName, const QString& findType, double order,
                                     const QString& caption)
{
    if (findType != QLatin1String("D"))
        return nullptr;
    // The comparison includes the record's prefix, so a document layout takes DETAIL_DATE_FIELD1
    // and ignores DATE_FIELD1.
    for (int i = 1; i <= 4; ++i)
        if (fieldName == column(numbered("DATE_FIELD", i)))
            return place(Control("QXDBComboEdit_" + fieldName), nullptr, fieldName, order, caption, false);
    return nullptr;
}

QWidget* TSlotLayout::PlaceChoiceField(const QString& fieldName, const QString& findType, double order,
                                       const QString& caption)
{
    // Shows the pick edit and parks the plain one; PlaceTextField does the reverse for the same
    // twelve columns.
    if (findType != QLatin1String("DT"))
        return nullptr;
    for (int i = 1; i <= 12; ++i)
        if (fieldName == column(numbered("TEXT_FIELD", i)))
            return place(Control("QXDBComboEdit_" + fieldName), Control("QXDBEdit_" + fieldName), fieldName, order,
                         caption, true);
    return nullptr;
}

QWidget* TSlotLayout::PlaceTextField(const QString& fieldName, const QString& findType, double order,
                                     const QString& caption)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    if (fieldName == column("ARCHIVE_NAME")) {
        // Set before placing, so the title's caption is known to other windows even when its order
        // names no slot.
        NameFieldCaption = caption;
        return place(m_nameEdit, nullptr, fieldName, order, caption, true);
    }
    for (int i = 1; i <= 12; ++i)
        if (fieldName == column(numbered("TEXT_FIELD", i)))
            return place(Control("QXDBEdit_" + fieldName), Control("QXDBComboEdit_" + fieldName), fieldName, order,
                         caption, true);
    return nullptr;
}

QWidget* TSlotLayout::PlaceNumberField(const QString& fieldName, const QString& findType, double order,
                                       const QString& caption)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    for (int i = 1; i <= 6; ++i)
        if (fieldName == column(numbered("NUMBER_FIELD", i)))
            return place(Control("QXDBEdit_" + fieldName), nullptr, fieldName, order, caption, false);
    return nullptr;
}

// ---- Compacting ---------------------------------------------------------------------

bool TSlotLayout::rowEmpty(int row) const
{
    // Rows count from 1 here: row 2 covers slots 5 to 8 and row 5 covers slots 17 to 20.
    for (int slot = (row - 1) * 4 + 1; slot <= row * 4; ++slot)
        if (SlotDefined(slot))
            return false;
    return true;
}

// Takes the label's top and keeps the edit 4 pixels above it: 94 puts the edit at 90, the line of
// slots 17 to 20.
void TSlotLayout::moveNote(int labelTop)
{
    m_labels[SlotGrid::NoteSlot]->SetTop(labelTop);
    m_noteEdit->move(m_noteEdit->x(), labelTop - SlotGrid::LabelDrop);
}

void TSlotLayout::CompactLayout()
{
    using namespace SlotGrid;
    // Nothing here shows a label again, so all captions must be set before this runs. Slot 1 is
    // left out and keeps its label in any case.
    for (int slot = 2; slot <= SlotCount; ++slot)
        if (!SlotDefined(slot))
            m_labels[slot]->hide();

    // The key edit grows over slot 2 only, to 135 + 201 = 336 pixels, even when slots 3 and 4 are
    // empty as well.
    if (!SlotDefined(2))
        m_keyEdit->resize(WidthOverCells(1), ControlHeight);
    for (int slot = 2; slot <= 20; ++slot) {
        QWidget* control = m_slotControls[slot];
        // No control, or one in the last column, which has no neighbour to its right.
        if (!control || Column(slot) == 3)
            continue;
        if (slot == 2 && m_rules.WidenSlot2OnlyWhenDefined && !SlotDefined(2))
            continue;
        int k = 0;
        // Counts the empty slots directly to the right. For slot 6 with 7 and 8 empty, k reaches 2
        // and the width 537. The column test comes first and stops the count at the end of the
        // row.
        while (Column(slot + k) < 3 && !SlotDefined(slot + k + 1))
            ++k;
        if (k > 0)
            control->resize(WidthOverCells(k), ControlHeight);
    }

    // Without a note field its edit is still parked, and lifting it would bring an unbound edit
    // into view.
    if (!SlotDefined(NoteSlot))
        return;
    for (const TSlotRules::TNoteStep& step : m_rules.NoteSteps) {
        if (!rowsMatch(step))
            continue;
        // With rows 2 to 5 all empty, the view's first step sets 34 and the later ones, at 54, 74
        // and 94, change nothing because the label already stands higher.
        if (!step.OnlyUpwards || m_labels[NoteSlot]->y() > step.LabelTop)
            moveNote(step.LabelTop);
        if (m_rules.FirstMatchingStepEnds)
            break;
    }
}

// Rows named in neither mask do not matter, so a step can match with a field-bearing row still
// below the note's new place.
bool TSlotLayout::rowsMatch(const TSlotRules::TNoteStep& step) const
{
    for (int row = 2; row <= 5; ++row) {
        const unsigned bit = TSlotRules::RowMask(row);
        if ((step.EmptyRows & bit) && !rowEmpty(row))
            return false;
        if ((step.UsedRows & bit) && rowEmpty(row))
            return false;
    }
    return true;
}

// Tab walks the tab stops that can be seen, in slot order; a bound control out of sight
// takes no focus from Tab, so nobody changes a column unseen.
void TSlotLayout::applyTabSequence()
{
    QList<QWidget*> reachable;
    for (QWidget* c : m_controls) {
        const bool on = c->property(TabStopProperty).toBool() && InSight(c);
        // Click focus is set back explicitly, so a stop that is bound but parked is taken out of
        // the Tab chain.
        c->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        if (on)
            reachable << c;
    }
    std::stable_sort(reachable.begin(), reachable.end(), [](QWidget* a, QWidget* b) {
        const int ta = TabOrderOf(a), tb = TabOrderOf(b);
        if (ta != tb)
            return ta < tb;
        // Of two controls given one position, the one given it later goes first.
        return a->property(TabSequenceProperty).toInt() > b->property(TabSequenceProperty).toInt();
    });
    // Each call puts the second control right after the first, so the pairs must be linked in
    // ascending order for the chain to hold together. With fewer than two stops nothing is linked.
    for (int i = 1; i < reachable.size(); ++i)
        QWidget::setTabOrder(reachable[i - 1], reachable[i]);
}
