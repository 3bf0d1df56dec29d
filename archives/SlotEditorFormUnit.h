#pragma once
// TSlotEditorForm: what the volume editor and the document editor share. Both
// lay their fields out in a slot grid (TSlotLayout) from the top-level type's
// field rows, pick dates and value-list texts for the generic date and text
// columns, copy the current record into a new one, and put the focus in the
// number edit. An editor names its columns' prefix ("" for volumes, "DETAIL_"
// for documents), its caption table and its top-level type; it keeps its own
// tool-bar steps.
#include "QXBasePopEditShowFormUnit.h"
#include <QList>
#include <QPair>
#include <QVariant>
#include <array>
#include <functional>

class QVBoxLayout;
class TSlotLayout;
struct TSlotRules;

struct TSlotEditorColumns {
    QString Prefix;                              // "" or "DETAIL_"
    const std::array<QString, 23>* Captions = nullptr; // the generic columns' captions
    QString TopTypeId;                           // owner of the value lists
};

class TSlotEditorForm : public TQXBasePopEditShowForm {
    Q_OBJECT
public:
    QWidget* FieldArea = nullptr; // the slot grid
    TSlotLayout* Slots = nullptr;

    // The date edits' button and Enter: Enter on a date already typed keeps it
    // (stay: the focus stays in the edit when the pick is cancelled).
    void PickDateField(QWidget* edit, bool onEnter, bool& stay);
    // The value-list edits of <prefix>TEXT_FIELDn, button and Enter alike.
    void PickTextFieldList(int n, bool& stay);

protected:
    TSlotEditorForm(const TSlotEditorColumns& columns, QWidget* owner);

    // Puts the slot grid into Panel1 and answers Panel1's layout, for the strip below it.
    QVBoxLayout* AddFieldArea(const TSlotRules& rules);
    // Lays the slots out from the field rows (all undefined without open rows).
    void LayoutFieldsFrom(TQXQuery* fieldRows);
    bool editing() const;
    void focusKeyEdit();
    // The current record's values a copy takes: every field but those kept is false for.
    QList<QPair<QString, QVariant>> copiedValues(const std::function<bool(const QString&)>& kept) const;

private:
    void wirePickers();
    TSlotEditorColumns m_columns;
};
