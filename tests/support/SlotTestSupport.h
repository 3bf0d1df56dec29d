#pragma once
// Helpers of the slot layout tests: definition rows written as text, expectations on the
// laid-out controls, and a bare window around a layout to look at offscreen.
#include "QXDataSourceUnit.h"
#include "SlotLayoutUnit.h"
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <memory>

namespace QxTest {

// "$" stands for the record's column prefix, so one text serves the volume and the document windows.
inline QString ForRecord(QString text, TSlotRecord record)
{
    return text.replace('$', SlotColumnPrefix(record));
}

// "FIELD:KIND:ORDER:CAPTION;..." -> rows, in the order written.
inline TFieldDefinitionRows ParseRows(const QString& text)
{
    TFieldDefinitionRows rows;
    for (const QString& item : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = item.split(':');
        rows << TFieldDefinitionRow{p.value(0), p.value(3), p.value(2), p.value(1)};
    }
    return rows;
}

inline QString GeometryText(const QWidget* w)
{
    return QStringLiteral("%1,%2,%3").arg(w->x()).arg(w->y()).arg(w->width());
}

// Checks "|"-separated expectations:
//   C:name=left,top,width   a data control's place and width
//   L:n=caption             label n shows the caption and is not hidden;  L:n=-  label n hidden
//   T:n=top                 label n's top
//   X:n=left                label n's left
//   S:n=name                the text control recorded for slot n (empty: none)
//   F:name=field            a data control's bound column
//   K:name=order            a data control's tab position
//   A:key=caption, A:name=caption   the key and title captions the layout recorded
inline void CheckSlotExpectations(const TSlotLayout& layout, const QString& expected)
{
    for (const QString& item : expected.split('|', Qt::SkipEmptyParts)) {
        const QString kind = item.section(':', 0, 0);
        const QString key = item.section(':', 1).section('=', 0, 0);
        const QString want = item.section('=', 1);
        const QString where = item + " ";
        if (kind == "C" || kind == "F" || kind == "K") {
            QWidget* c = layout.Control(key);
            QVERIFY2(c, qPrintable(where + "no such control"));
            const QString got = kind == "C"   ? GeometryText(c)
                                : kind == "F" ? TSlotLayout::DataField(c)
                                              : QString::number(TSlotLayout::TabOrderOf(c));
            QVERIFY2(got == want, qPrintable(where + "got " + got));
        } else if (kind == "L") {
            TSlotLabel* l = layout.Label(key.toInt());
            if (want == "-") {
                QVERIFY2(l->isHidden(), qPrintable(where + "shown with " + l->Caption()));
            } else {
                QVERIFY2(!l->isHidden(), qPrintable(where + "hidden"));
                QVERIFY2(l->Caption() == want, qPrintable(where + "got " + l->Caption()));
            }
        } else if (kind == "T" || kind == "X") {
            const TSlotLabel* l = layout.Label(key.toInt());
            const int got = kind == "T" ? l->y() : l->x();
            QVERIFY2(got == want.toInt(), qPrintable(where + "got " + QString::number(got)));
        } else if (kind == "S") {
            QWidget* c = layout.SlotControl(key.toInt());
            const QString got = c ? c->objectName() : QString();
            QVERIFY2(got == want, qPrintable(where + "got " + got));
        } else if (kind == "A" && (key == "key" || key == "name")) {
            const QString got = key == "key" ? layout.KeyFieldCaption : layout.NameFieldCaption;
            QVERIFY2(got == want, qPrintable(where + "got " + got));
        } else {
            QFAIL(qPrintable("bad expectation " + item));
        }
    }
}

// A bare window around one slot layout, as a record window carries it: a title band over the
// field area Panel1 (none for the document editor), the area sized by the window's rule set,
// and the window's data source. Only for tests: the windows build their own forms around
// TSlotLayout and their rule set.
class TSlotFormSkeleton {
public:
    TSlotFormSkeleton(const TSlotRules& rules, const QString& caption, int panelTop)
        : Form(new QWidget)
    {
        Form->setWindowTitle(caption);
        Form->setAutoFillBackground(true);
        const QSize area = rules.AreaSize;
        Form->setFixedSize(area.width(), panelTop + area.height() + 32);
        if (panelTop > 0) {
            auto* title = new QLabel(caption, Form.get());
            title->setAlignment(Qt::AlignCenter);
            title->setGeometry(0, 0, area.width(), panelTop);
        }
        Panel1 = new QWidget(Form.get());
        Panel1->setObjectName(QStringLiteral("Panel1"));
        Panel1->setGeometry(QRect(QPoint(0, panelTop), area));
        DS = new TQXDataSource(Form.get());
        Layout = new TSlotLayout(Panel1, rules, DS);
    }

    // The window's picture as a PNG in the temporary folder; the file's path, empty when it failed.
    QString SavePicture(const QString& fileName) const
    {
        const QString file = QDir::temp().filePath(fileName);
        return Form->grab().toImage().save(file) ? file : QString();
    }

    std::unique_ptr<QWidget> Form;
    QWidget* Panel1 = nullptr;
    TQXDataSource* DS = nullptr;
    TSlotLayout* Layout = nullptr;
};

} // namespace QxTest
