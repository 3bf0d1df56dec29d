/*
 * Moves the opener's record set and has the list of children follow it. Each step handler takes
 * the same path: HaveOwners guards it, the record set from SteppedDataSet moves, then OpenChildren
 * reads the children of the row that is now current. The move must come first, because the
 * children belong to whichever row is current at that moment. The two single-step handlers also
 * warn when the move met an end.
 */
#include "OwnerStepListFormUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TOwnerStepListForm::TOwnerStepListForm(QWidget* owner) : TQXAppPopForm(owner) {}

bool TOwnerStepListForm::HaveOwners() const
{
    TQXQuery* o = SteppedDataSet();
    return o && o->Active() && !o->IsEmpty();
}

void TOwnerStepListForm::AddStepRow(std::initializer_list<QWidget*> leading)
{
    auto* row = new TQXPanel(this);
    row->setObjectName(QStringLiteral("Panel5"));
    row->setFocusPolicy(Qt::ClickFocus);
    auto* rowLayout = new QHBoxLayout(row);
    // This stretch and the one after the last button keep the group centred in the row.
    rowLayout->addStretch(1);
    for (QWidget* w : leading) {
        w->setParent(row);
        rowLayout->addWidget(w);
    }
    const auto stepButton = [&](const char* name, const char* caption) {
        auto* b = new TQXBitButton(QString::fromLatin1(name), QString::fromUtf8(caption), row);
        rowLayout->addWidget(b);
        return b;
    };
    button1_first = stepButton("button1_first", "首条");
    button1_prior = stepButton("button1_prior", "前条");
    button1_next = stepButton("button1_next", "下条");
    button1_last = stepButton("button1_last", "末条");
    rowLayout->addStretch(1);
    // The form's own layout has to be a QVBoxLayout, since the result of the cast is used
    // directly.
    qobject_cast<QVBoxLayout*>(layout())->addWidget(row);

    button1_first->OnClick = [this](QObject* s) { button1_firstClick(s); };
    button1_prior->OnClick = [this](QObject* s) { button1_priorClick(s); };
    button1_next->OnClick = [this](QObject* s) { button1_nextClick(s); };
    button1_last->OnClick = [this](QObject* s) { button1_lastClick(s); };
}

QLabel* TOwnerStepListForm::AddHeadingLabel()
{
    auto* top = new QVBoxLayout(Panel3);
    top->setContentsMargins(0, 4, 0, 4);
    auto* label = new QLabel(Panel3);
    label->setObjectName(QStringLiteral("Label240"));
    label->setAlignment(Qt::AlignCenter);
    top->addWidget(label);
    return label;
}

QString TOwnerStepListForm::OwnerHeading(const QString& idCaption, const QString& number, const QString& titleCaption,
                                         const QString& title)
{
    // With "No" and "7" the heading is "No: 7"; a title caption "Name" and title "Plan" make it
    // "No: 7  Name: Plan". Without a title caption the title itself is dropped too.
    QString heading = idCaption + QStringLiteral(": ") + number;
    if (!titleCaption.isEmpty())
        heading += QStringLiteral("  ") + titleCaption + QStringLiteral(": ") + title;
    return heading;
}

void TOwnerStepListForm::button1_firstClick(QObject*)
{
    if (!HaveOwners())
        return;
    SteppedDataSet()->First();
    OpenChildren();
}

void TOwnerStepListForm::button1_priorClick(QObject*)
{
    if (!HaveOwners())
        return;
    TQXQuery* o = SteppedDataSet();
    o->Prior();
    OpenChildren();
    // Bof is read after OpenChildren, so reading the children must not move the stepped record
    // set, or the warning would be lost or wrong.
    if (o->Bof())
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void TOwnerStepListForm::button1_nextClick(QObject*)
{
    if (!HaveOwners())
        return;
    TQXQuery* o = SteppedDataSet();
    o->Next();
    OpenChildren();
    if (o->Eof())
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}

void TOwnerStepListForm::button1_lastClick(QObject*)
{
    if (!HaveOwners())
        return;
    SteppedDataSet()->Last();
    OpenChildren();
}
