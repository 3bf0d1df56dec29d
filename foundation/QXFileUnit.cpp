/*
 * Defines the program-wide variables for the session, the connection and the window sizes, and
 * gives them their starting values. ResetRuntimeDefaults sets each of them, so a later call wipes
 * the state of a session. A static object runs it once during start-up.
 */
#include "QXFileUnit.h"
#include "QxComponentFileUnit.h"

QString CurrentUserID;
QString CurrentUserName;
bool IsSystemAdmin = false;
QString ServerDateText;
QString SessionImeName;
QString CurrentCompanyName;
QString WorkstationNumber;
int NumberingMode = 0;
int MainClientHeight = 0;
int MainClientWidth = 0;
QString DetailRecordWord;
QString DetailQueryProgramName;
QString TempFolder;
int HelpContextNumber = 0;
std::array<QString, 23> MasterFieldCaptions;
std::array<QString, 23> DetailFieldCaptions;
bool ConnectFailed = false;
QString LinkServerName;
QString LinkUserName;
QString LinkPassword;
QString ResolvedServerName;
int CommandGroupCounter1 = 0;
int CommandGroupCounter2 = 0;
int CommandSubGroupCounter1 = 0;
int CommandSubGroupCounter2 = 0;
int SettingsScreenWidth = 0;
QString DateSeparator = QStringLiteral("-");
QString ComponentImeName;

// A variable added above needs a line here too, or its old value survives a reset.
void ResetRuntimeDefaults()
{
    CurrentUserID = NoUserID;
    CurrentUserName = NoUserName;
    IsSystemAdmin = false;
    ServerDateText.clear();
    SessionImeName.clear();
    CurrentCompanyName.clear();
    WorkstationNumber.clear();
    NumberingMode = 0;
    MainClientHeight = 0;
    MainClientWidth = 0;
    DetailRecordWord.clear();
    DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
    TempFolder.clear();
    HelpContextNumber = 0;
    // Only the texts are emptied; the array keeps its 23 places.
    MasterFieldCaptions.fill(QString());
    DetailFieldCaptions.fill(QString());
    ConnectFailed = false;
    DateSeparator = QStringLiteral("-");
    LinkServerName.clear();
    LinkUserName.clear();
    LinkPassword.clear();
    ResolvedServerName.clear();
    CommandGroupCounter1 = CommandGroupCounter2 = 0;
    CommandSubGroupCounter1 = CommandSubGroupCounter2 = 0;
    SettingsScreenWidth = 0;
    ComponentImeName.clear();
}

namespace {
// Defaults hold from the very start, before main() runs anything.
struct RuntimeDefaultsInit {
    // This object must stay below the variables: within one source file they are constructed in
    // order of definition, and an earlier reset would assign to strings not yet constructed.
    RuntimeDefaultsInit() { ResetRuntimeDefaults(); }
} runtimeDefaultsInit;
}
