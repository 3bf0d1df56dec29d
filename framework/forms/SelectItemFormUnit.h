#pragma once
// The radio-choice dialogs and the routines that ask with them.
#include "PickDialogUnit.h"
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TSelectItemForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TSelectItemForm(QWidget* parent = nullptr);

    QGroupBox* RadioGroup;
    QPushButton* Button_ok;

    void AddItem(const QString& text);
    QStringList Items() const;
    // 0-based like the group's own index; -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

    // The 1-based number of the chosen item, set by OK.
    int ChosenIndex = 0;

    // A fixed window height (the taller layout of the sort chooser); 0 lays out by the group.
    void SetFixedLayout(int dialogHeight, int groupHeight);

protected:
    void showEvent(QShowEvent* event) override;
    void Relayout();

    QButtonGroup* m_group;
    QList<QRadioButton*> m_items;
    int m_fixedDialogHeight = 0;
    QList<QPushButton*> m_buttons;

private:
    void Button_okClick();
};

class TSelectItemQueryForm : public TSelectItemForm {
    Q_OBJECT

public:
    explicit TSelectItemQueryForm(QWidget* parent = nullptr);
    QPushButton* Button_Close;
};

// The choice as 1..n, 0 when the dialog was not confirmed.
int ChooseOneOfTwo(const QString& first, const QString& second, const QString& caption);
int ChooseOneOfThree(const QString& first, const QString& second, const QString& third, const QString& caption);
int ChooseOneOfFour(const QString& ignored, const QString& first, const QString& second, const QString& third,
                    const QString& fourth, const QString& caption);

// Offers "按" + caption + "排序" for the first twelve captions. The clause is emptied
// first and on confirmation becomes " ORDER BY " [prefix + "."] + the chosen field;
// it stays empty when the field is no column of the schema or the prefix no plain alias.
void ChooseSortOrder(const QStringList& captions, const QStringList& fieldNames, const QString& tablePrefix,
                     const QString& caption, QString& clause);
