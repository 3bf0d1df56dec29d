#pragma once
// The program's entry sequence: screen check, splash, link settings, data
// module, main window, the splash wait, then logon or first-run enrolment.
// Only a confirmed logon or enrolment lets the main loop run.
#include <QString>
#include <memory>

class TDM;
class TMainForm;
class TShowForm;

inline const QString DefaultApplicationTitle = QStringLiteral("禾岚卷汇管理系统");
// The application title; a second running copy of the program is known by it.
extern QString ApplicationTitle;

enum class TStartOutcome {
    LinkRefused,   // the link settings could not be read or were cancelled
    ConnectFailed, // the data module did not connect (or the creation was refused)
    MainFormFailed,
    Refused,       // logon or enrolment closed unconfirmed, or another copy runs
    Running        // a user is logged on: enter the main loop
};

class TStartUp {
public:
    TStartUp();
    ~TStartUp();

    // The splash time; tests shorten it.
    int SplashInterval;
    // Shown when the database holds a system administrator, otherwise the enrolment.
    // Both answer their modal result.
    TStartOutcome Run();

    TShowForm* Splash() const { return m_splash.get(); }
    TMainForm* MainWindow() const { return m_main.get(); }
    TDM* DataModule() const { return m_dm.get(); }
    // Which dialog the last run showed: "LogonForm", "EnrolForm" or empty.
    QString LastDialog() const { return m_dialog; }

    // The number of system administrators of the database.
    static int CountSystemAdministrators();

private:
    std::unique_ptr<TShowForm> m_splash;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TMainForm> m_main;
    QString m_dialog;
};
