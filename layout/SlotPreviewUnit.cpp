/*
 * Builds a miniature of a record layout on one panel: a button for each slot and a set of
 * read-only controls that are moved beside them. The constructor creates everything once, and
 * makeControl records a starting geometry and data field for each control, which Reset restores.
 * The Show methods begin with a reset, then write captions, and for stored rows hand each one to
 * PlaceFieldInSlot. That picks the control by find type and column name, and place or placeNote
 * moves it into view. Controls without a field wait below the panel's visible area.
 */
#include "SlotPreviewUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include <QWidget>
#include <cmath>

namespace {

// A y position far below the 140 pixel high panel, so a control parked here fails the InView test.
constexpr int OutOfView = 1000;
constexpr int NoteControlTop = 109; // one pixel above the note button
// Higher than the 3 to 20 that place() writes, so the note follows the other fields.
constexpr int NoteTabOrder = 22;

int slotOfOrder(double order)
{
    // The negated range also rejects NaN, and it keeps the conversion to int within bounds.
    if (!(order >= 3 && order <= 20) || std::floor(order) != order)
        return 0;
    return int(order);
}

QString slotName(const QString& base, int i)
{
    return base + QString::number(i);
}

} // namespace

int TSlotPreview::ButtonLeft(int column)
{
    // The column must be 0 to 3; there is no range check.
    static const int lefts[] = {0, 196, 398, 600};
    return lefts[column];
}

int TSlotPreview::ButtonWidth(int column)
{
    return column == 0 ? 65 : 70;
}

// Starts the control 2 pixels inside the button's right edge: column 0 gives 0 + 65 - 2 = 63 and
// column 1 gives 196 + 70 - 2 = 264, the same values the constructor uses for the key and title.
int TSlotPreview::ControlLeft(int column)
{
    return ButtonLeft(column) + ButtonWidth(column) - 2;
}

// The panel is the Qt parent of this object, the buttons and the controls, so it deletes them all.
// The prefix has to be set before makeControl runs, since column() reads it.
TSlotPreview::TSlotPreview(QWidget* previewPanel, TSlotRecord record)
    : QObject(previewPanel), m_panel(previewPanel), m_record(record), m_prefix(SlotColumnPrefix(record))
{
    // Slots count from 1, so element 0 of m_buttons stays null.
    for (int slot = 1; slot <= SlotGrid::SlotCount; ++slot) {
        auto* button = new QToolButton(m_panel);
        button->setObjectName(slotName(QStringLiteral("SpeedButton"), slot));
        button->setCursor(Qt::PointingHandCursor);
        const int c = SlotGrid::Column(slot);
        button->setGeometry(ButtonLeft(c), SlotGrid::ControlTop(slot), ButtonWidth(c), 20);
        m_buttons[slot] = button;
    }

    const auto parked = [](int width) { return QRect(SlotGrid::ControlLeft(1), OutOfView, width, 20); };
    makeControl(QStringLiteral("ARCHIVE_ID"), etString, false, QRect(63, 10, 134, 20));
    makeControl(QStringLiteral("ARCHIVE_NAME"), etString, false, QRect(264, 10, 135, 20));
    makeControl(QStringLiteral("TEXT_NOTE"), etString, false, QRect(63, NoteControlTop, 740, 20));
    for (int i = 1; i <= 4; ++i)
        makeControl(slotName("DATE_FIELD", i), etDate, true, parked(135));
    // Each text field gets both an edit and a combo for the same column. Its find type later
    // decides which one is shown.
    for (int i = 1; i <= 12; ++i) {
        makeControl(slotName("TEXT_FIELD", i), etString, false, parked(i == 9 ? 738 : 135));
        makeControl(slotName("TEXT_FIELD", i), etString, true, parked(135));
    }
    for (int i = 1; i <= 6; ++i) {
        // makeControl returns a plain QWidget, but what it creates is a TQXEditCore, which the
        // length limit needs.
        auto* edit = static_cast<TQXEditCore*>(makeControl(slotName("NUMBER_FIELD", i), etFloat, false, parked(135)));
        edit->SetMaxLength(12);
    }
    // makeControl only records geometry and data field; this call applies them and sets the first
    // captions.
    Reset();
}

QWidget* TSlotPreview::makeControl(const QString& base, int editKind, bool combo, const QRect& geometry)
{
    TQXEditCore* edit;
    if (combo) {
        auto* c = new TQXDBComboEdit(m_panel);
        c->setObjectName("QXDBComboEdit_" + base);
        c->SetReadOnly(true);
        c->SetButtonEnabled(false);
        c->SetGlyphKind(gkEllipsis);
        c->setEnabled(false);
        edit = c;
    } else {
        auto* e = new TQXDBEdit(m_panel);
        e->setObjectName("QXDBEdit_" + base);
        e->SetReadOnly(true);
        edit = e;
    }
    // The edit kind travels as an int, so callers must pass a TEditTypes value.
    edit->SetEditType(TEditTypes(editKind));
    m_controls << edit;
    m_design << TDesign{edit, geometry, column(base)};
    return edit;
}

void TSlotPreview::Reset()
{
    for (int slot = 1; slot <= SlotGrid::SlotCount; ++slot)
        m_buttons[slot]->setText(UndefinedSlotCaption);
    for (const TDesign& d : m_design) {
        // Restores the size as well as the position, because place() changes both.
        d.control->setGeometry(d.geometry);
        // An invalid QVariant removes a dynamic property, so an unplaced control keeps no old tab
        // order.
        d.control->setProperty("TabOrder", QVariant());
        TSlotLayout::SetDataField(d.control, d.field);
    }
}

QToolButton* TSlotPreview::SlotButton(int slot) const
{
    return slot >= 1 && slot <= SlotGrid::SlotCount ? m_buttons[slot] : nullptr;
}

QWidget* TSlotPreview::Control(const QString& name) const
{
    // Names must match exactly, including the QXDBEdit_ or QXDBComboEdit_ prefix that tells the
    // two controls of a text field apart.
    for (QWidget* c : m_controls)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

bool TSlotPreview::InView(const QWidget* control) const
{
    // Both rectangles are in panel coordinates. A partial overlap counts, and a null control gives
    // false.
    return control && m_panel->rect().intersects(control->geometry());
}

// ---- Loading -------------------------------------------------------------------------

void TSlotPreview::ShowDefinitions(TQXQuery* fieldQuery)
{
    ShowDefinitions(ReadFieldDefinitions(fieldQuery));
}

void TSlotPreview::ShowDefinitions(const TFieldDefinitionRows& rows)
{
    Reset();
    // The key and title captions are written here because orders 1 and 2 give no slot in place().
    for (const TFieldDefinitionRow& row : rows) {
        if (row.FieldName == column("ARCHIVE_ID"))
            m_buttons[1]->setText(row.DisplayName);
        else if (row.FieldName == column("ARCHIVE_NAME"))
            m_buttons[2]->setText(row.DisplayName);
    }
    // A title row with order 2 still gets its data field bound but stays at its starting position.
    // The key row matches no Place method and is passed over.
    for (const TFieldDefinitionRow& row : rows)
        PlaceFieldInSlot(row.FieldName, row.FindType, MoneyTextToFloat(row.Order), row.DisplayName);
}

void TSlotPreview::ShowStoredDefinitions(const QString& archiveTypeId)
{
    // The table name is one of two constants and is joined into the text; the type id is bound as
    // a parameter.
    const QString table = m_record == TSlotRecord::Detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE")
                                                          : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    TQXQuery rows;
    rows.SetSql("SELECT FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_ORDER, FIELD_FIND_TYPE FROM " + table +
                    " WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                {archiveTypeId});
    rows.Open();
    ShowDefinitions(&rows);
}

void TSlotPreview::ShowDefaultPicture()
{
    Reset();
    const std::pair<int, const char*> captions[] = {{1, "档案编号"}, {2, "档案名称"}, {5, "档案日期"},
                                                    {6, "存放位置"}, {7, "保密等级"}, {21, "备注"}};
    // Only the listed slots change; the others keep the undefined caption from Reset.
    for (const auto& [slot, caption] : captions)
        m_buttons[slot]->setText(QString::fromUtf8(caption));
}

// ---- Placing --------------------------------------------------------------------------

QWidget* TSlotPreview::PlaceFieldInSlot(const QString& fieldName, const QString& findType, double order,
                                        const QString& caption)
{
    // The first method that knows both the find type and the column wins. Text and number fields
    // share find type T and differ only by column name. The result is nullptr when none matches.
    if (QWidget* c = PlaceDateField(fieldName, findType, order, caption))
        return c;
    if (QWidget* c = PlaceChoiceField(fieldName, findType, order, caption))
        return c;
    if (QWidget* c = PlaceTextField(fieldName, findType, order, caption))
        return c;
    return PlaceNumberField(fieldName, findType, order, caption);
}

QWidget* TSlotPreview::place(QWidget* control, QWidget* companion, const QString& fieldName, double order,
                             const QString& caption)
{
    TSlotLayout::SetDataField(control, fieldName);
    // Parks the other control of the same text field, so the two are not shown together.
    if (companion)
        companion->move(companion->x(), OutOfView);
    // Without a valid slot the control keeps its place and no caption changes, yet it is still
    // returned as placed.
    if (const int n = slotOfOrder(order)) {
        control->setProperty("TabOrder", n);
        const int c = SlotGrid::Column(n);
        control->setGeometry(ControlLeft(c), SlotGrid::ControlTop(n), SlotGrid::ControlWidth, 20);
        // Puts the control above the button edge it overlaps.
        control->raise();
        m_buttons[n]->setText(caption);
    }
    return control;
}

// Takes no order, since the note has one fixed place. Only the position is set, so the wide
// starting width stays.
QWidget* TSlotPreview::placeNote(const QString& fieldName, const QString& caption)
{
    QWidget* note = Control(QStringLiteral("QXDBEdit_TEXT_NOTE"));
    TSlotLayout::SetDataField(note, fieldName);
    note->setProperty("TabOrder", NoteTabOrder);
    note->move(SlotGrid::ControlLeft(1), NoteControlTop);
    note->raise();
    m_buttons[SlotGrid::NoteSlot]->setText(caption);
    return note;
}

QWidget* TSlotPreview::PlaceDateField(const QString& fieldName, const QString& findType, double order,
                                      const QString& caption)
{
    if (findType != QLatin1String("D"))
        return nullptr;
    for (int i = 1; i <= 4; ++i) {
        const QString base = slotName("DATE_FIELD", i);
        if (fieldName == column(base))
            return place(Control("QXDBComboEdit_" + base), nullptr, fieldName, order, caption);
    }
    return nullptr;
}

QWidget* TSlotPreview::PlaceChoiceField(const QString& fieldName, const QString& findType, double order,
                                        const QString& caption)
{
    if (findType != QLatin1String("DT"))
        return nullptr;
    // Matches the full column name with its prefix, then shows the combo and parks the edit;
    // PlaceTextField does the reverse.
    for (int i = 1; i <= 12; ++i) {
        const QString base = slotName("TEXT_FIELD", i);
        if (fieldName == column(base))
            return place(Control("QXDBComboEdit_" + base), Control("QXDBEdit_" + base), fieldName, order, caption);
    }
    return nullptr;
}

QWidget* TSlotPreview::PlaceTextField(const QString& fieldName, const QString& findType, double order,
                                      const QString& caption)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    if (fieldName == column("ARCHIVE_NAME"))
        return place(Control(QStringLiteral("QXDBEdit_ARCHIVE_NAME")), nullptr, fieldName, order, caption);
    if (fieldName == column("TEXT_NOTE"))
        return placeNote(fieldName, caption);
    for (int i = 1; i <= 12; ++i) {
        const QString base = slotName("TEXT_FIELD", i);
        if (fieldName == column(base))
            return place(Control("QXDBEdit_" + base), Control("QXDBComboEdit_" + base), fieldName, order, caption);
    }
    return nullptr;
}

QWidget* TSlotPreview::PlaceNumberField(const QString& fieldName, const QString& findType, double order,
                                        const QString& caption)
{
    // Number fields also arrive with find type T, so the column name alone separates them from
    // text fields.
    if (findType != QLatin1String("T"))
        return nullptr;
    for (int i = 1; i <= 6; ++i) {
        const QString base = slotName("NUMBER_FIELD", i);
        if (fieldName == column(base))
            return place(Control("QXDBEdit_" + base), nullptr, fieldName, order, caption);
    }
    return nullptr;
}
