/*
 * Takes the program from launch to a logged-on user, one step after another, each needing the one
 * before. A step that fails requests termination and returns its own outcome, so the caller enters
 * the main loop only on Running. The splash, data module and main window are members, so they
 * outlive Run and are freed in a fixed order by the destructor.
 */
#include "StartUpUnit.h"
#include "UserStoreUnit.h"
#include "DMUnit.h"
#include "EnrolFormUnit.h"
#include "ExceptionUnit.h"
#include "LogonFormUnit.h"
#include "MainFormUnit.h"
#include "OtherFunUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "ShowFormUnit.h"
#include <QApplication>
#include <QTimer>

QString ApplicationTitle = DefaultApplicationTitle;

TStartUp::TStartUp() : SplashInterval(TShowForm::SplashInterval) {}

TStartUp::~TStartUp()
{
    // The main window goes before the data module, which disconnects.
    m_main.reset();
    m_dm.reset();
    m_splash.reset();
}

int TStartUp::CountSystemAdministrators()
{
    return TUserStore().CountSystemAdministrators();
}

TStartOutcome TStartUp::Run()
{
    m_dialog.clear();
    EnsureScreenResolution();

    m_splash = std::make_unique<TShowForm>();
    // The interval has to be set before the show, because the show starts the timer.
    m_splash->tmMainTimer->setInterval(SplashInterval);
    m_splash->show();
    // The main loop is not running yet, so the splash is painted and pending events are handled by
    // hand.
    m_splash->repaint();
    QCoreApplication::processEvents();

    if (!LoadServerLinkSettings()) {
        RequestTermination();
        return TStartOutcome::LinkRefused;
    }
    // Creating TDM reports failure through this global flag, so it is cleared just before.
    ConnectFailed = false;
    QCoreApplication::processEvents();

    m_dm = std::make_unique<TDM>();
    if (ConnectFailed) {
        RequestTermination();
        return TStartOutcome::ConnectFailed;
    }

    try {
        m_main = std::make_unique<TMainForm>();
    } catch (const std::exception& e) {
        m_main.reset();
        ShowExceptionMessage(nullptr, e);
        RequestTermination();
        return TStartOutcome::MainFormFailed;
    }

    // The splash stays for its whole time, counted from its show.
    while (m_splash->TimerEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_splash.reset();

    int admins = 0;
    try {
        admins = CountSystemAdministrators();
    } catch (const std::exception& e) {
        ShowExceptionMessage(nullptr, e);
        RequestTermination();
        return TStartOutcome::Refused;
    }
    if (TerminationRequested)
        return TStartOutcome::Refused;

    int answer = 0;
    if (admins > 0) {
        m_dialog = QStringLiteral("LogonForm");
        TLogonForm logon;
        answer = logon.exec();
    } else {
        m_dialog = QStringLiteral("EnrolForm");
        TEnrolForm enrol;
        answer = enrol.exec();
    }
    // Both dialogs answer 1 when confirmed, the value of QDialog::Accepted.
    if (answer != 1) {
        RequestTermination();
        return TStartOutcome::Refused;
    }
    return TStartOutcome::Running;
}
