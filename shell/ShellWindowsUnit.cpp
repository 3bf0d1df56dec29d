#include "ShellWindowsUnit.h"
#include "AboutFormUnit.h"
#include "ArchiveFormUnit.h"
#include "ArchiveTypeFormUnit.h"
#include "CompanyFormUnit.h"
#include "IntoArchiveFormUnit.h"
#include "MainFormUnit.h"
#include "PasswordChangeUnit.h"
#include "UserFormUnit.h"

void RegisterShellWindows()
{
    RegisterWindowFactory(QStringLiteral("UserForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateUserForm(owner); });
    RegisterWindowFactory(QStringLiteral("PasswordChangeForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreatePasswordChangeForm(owner); });
    RegisterWindowFactory(QStringLiteral("CompanyForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateCompanyForm(owner); });
    RegisterWindowFactory(QStringLiteral("ArchiveForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateArchiveForm(owner); });
    RegisterWindowFactory(QStringLiteral("ArchiveTypeForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateArchiveTypeForm(owner); });
    RegisterArchiveFormLists();
    RegisterWindowFactory(QStringLiteral("IntoArchiveForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateIntoArchiveForm(owner); });
    RegisterWindowFactory(QStringLiteral("AboutForm"),
                          [](TMainForm* owner, const TSqlFragment&) { return CreateAboutForm(owner); });
}
