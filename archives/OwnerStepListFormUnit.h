#pragma once
// TOwnerStepListForm: the base of the lists that show the children of one row
// of their opener: a volume's documents and loans, a volume's or a document's
// pictures and electronic documents. It owns the step row (首条, 前条, 下条,
// 末条) that moves the opener's record set and reads the children again, and
// the heading that names the owner. A list supplies the stepped record set and
// the hook that opens the children of its current row.
#include "QXAppPopFormUnit.h"
#include "ShowAndFreeUnit.h"
#include <initializer_list>

class QLabel;

class TOwnerStepListForm : public TQXAppPopForm {
    Q_OBJECT
public:
    TQXBitButton* button1_first = nullptr;
    TQXBitButton* button1_prior = nullptr;
    TQXBitButton* button1_next = nullptr;
    TQXBitButton* button1_last = nullptr;

    // Each moves the opener's record set and reopens the children; past either
    // end the list says so. Without owners they do nothing.
    void button1_firstClick(QObject* sender);
    void button1_priorClick(QObject* sender);
    void button1_nextClick(QObject* sender);
    void button1_lastClick(QObject* sender);

protected:
    explicit TOwnerStepListForm(QWidget* owner);

    // The opener's record set whose current row owns the children; may be null.
    virtual TQXQuery* SteppedDataSet() const = 0;
    // Reads the children of the stepped record set's current row.
    virtual void OpenChildren() = 0;

    // The stepped record set is open and has a row.
    bool HaveOwners() const;
    // Adds the step row below the grid; leading buttons stand before the steps.
    void AddStepRow(std::initializer_list<QWidget*> leading = {});
    // A centred label in the top panel for the owner's heading.
    QLabel* AddHeadingLabel();
    // "<id caption>: <number>", then "  <title caption>: <title>" when there is a title caption.
    static QString OwnerHeading(const QString& idCaption, const QString& number, const QString& titleCaption,
                                const QString& title);
};
