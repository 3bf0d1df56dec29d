/*
 * Fills the main window's table of window factories, so that a menu entry can build its window by
 * name. Each factory gets the main window as owner and the opener's preset, which the lending
 * query alone uses. The registration has to run before the menu decides which entries to enable,
 * because an entry without a factory stays disabled. The print chooser, the form lists and the
 * imports are registered in the same pass.
 */
#include "ShellWindowsUnit.h"
#include "AboutFormUnit.h"
#include "ArchiveFormUnit.h"
#include "ArchiveTypeFormUnit.h"
#include "CompanyFormUnit.h"
#include "DeleteFormUnit.h"
#include "ExcelImportOpenersUnit.h"
#include "IntoArchiveFormUnit.h"
#include "MainFormUnit.h"
#include "PasswordChangeUnit.h"
#include "PrintHandOffUnit.h"
#include "QueryArchiveDetailFormUnit.h"
#include "QueryArchiveLendFormUnit.h"
#include "UserFormUnit.h"

void RegisterShellWindows()
{
    // Before the windows: they enable their print buttons when a chooser is there.
    RegisterPrintChooser();
    // The name is the key by which the menu finds the window. It has to match the list beside
    // RegisterWindowFactory in the main window's header letter for letter, or the entry stays
    // disabled.
    RegisterWindowFactory(QStringLiteral("UserForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateUserForm(owner); });
    RegisterWindowFactory(QStringLiteral("PasswordChangeForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreatePasswordChangeForm(owner); });
    RegisterWindowFactory(QStringLiteral("CompanyForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateCompanyForm(owner); });
    RegisterWindowFactory(QStringLiteral("ArchiveForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateArchiveForm(owner); });
    RegisterWindowFactory(QStringLiteral("ArchiveTypeForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateArchiveTypeForm(owner); });
    RegisterArchiveFormLists();
    RegisterExcelImports();
    RegisterWindowFactory(QStringLiteral("QueryArchiveDetailForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateQueryArchiveDetailForm(owner); });
    RegisterWindowFactory(QStringLiteral("QueryArchiveLendForm"),
                          [](TMainForm* owner, const TWindowPreset& preset) {
                              // This window is built here and not through a Create function,
                              // because the preset date must be in its member before the main
                              // window shows it. From the menu the preset is empty, so the date is
                              // invalid and no overdue condition applies.
                              auto* form = new TQueryArchiveLendForm(owner);
                              form->PresetOverdueBefore = preset.OverdueBefore;
                              return form;
                          });
    RegisterWindowFactory(QStringLiteral("DeleteDataForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateDeleteDataForm(owner); });
    RegisterIntakeImport();
    RegisterWindowFactory(QStringLiteral("IntoArchiveForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateIntoArchiveForm(owner); });
    RegisterWindowFactory(QStringLiteral("AboutForm"),
                          [](TMainForm* owner, const TWindowPreset&) { return CreateAboutForm(owner); });
}
