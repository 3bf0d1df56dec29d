#pragma once
// TDeleteArchivesForm: the preview of a deletion by condition. It lists the
// volumes of one top-level type (and its subtypes) that the find condition
// selects; the list never changes a row. Confirming hands back the keys of
// exactly the volumes listed, so that the deletion removes those and nothing
// another workstation added meanwhile.
#include "FindConditionUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <QStringList>

class TSelectArchivesTypeForm;
class TQXToolButton;

class TDeleteArchivesForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TDeleteArchivesForm(QWidget* owner = nullptr);
    ~TDeleteArchivesForm() override;

    TQXToolButton* button_Ok; // "删除"

    // After a confirmed run: the keys of the listed volumes.
    QStringList ListedKeys() const { return m_listedKeys; }

    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormActivate() override;
    void button_OkClick();
    void FindClick();

protected:
    QList<TFieldRow> DefaultFieldRows() const override;
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void StartCondition() override;

private:
    bool pickRootType();
    void popup(QString& value, QString& id, QString& fieldName, TPickedCondition& picked);

    TSelectArchivesTypeForm* m_subtypePicker = nullptr;
    QStringList m_listedKeys;
};
