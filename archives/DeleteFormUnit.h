#pragma once
// TDeleteDataForm: the administrator's removal of what the archive no longer
// needs: the returned loans of a year, the volumes a condition selects (shown
// first in a preview) with everything they hold, or all archive data. Each
// option runs in one transaction: it is done whole or not at all.
#include "QXBaseFormUnit.h"
#include <QStringList>
#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class TQXThread;
class TYearForm;

class TDeleteDataForm : public TQXBaseForm {
    Q_OBJECT
public:
    explicit TDeleteDataForm(QWidget* owner = nullptr);
    ~TDeleteDataForm() override;

    QGroupBox* RadioGroup1;
    QButtonGroup* Options; // ids 0..2 in the order listed
    TQXBitButton* Button_ok;
    TQXBitButton* Button_Close;
    TQXThread* QXThread;
    TYearForm* YearDialog = nullptr; // kept, with the year last typed, while the window lives

    int ItemIndex() const;
    void SetItemIndex(int index);

    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(QKeyEvent* event) override;
    void Button_okClick();

private:
    void deleteReturnedLoans();
    void deleteListedVolumes();
    void deleteEverything();
    // Runs the preview modally: the keys of the listed volumes when confirmed.
    std::optional<QStringList> runPreview();
};

// Opens the window as a workspace of the owner (not yet shown).
QWidget* CreateDeleteDataForm(QWidget* owner);
