#pragma once

#include "monitor/networkservices.h"
#include "ui/pageshell.h"

#include <QMainWindow>
#include <QPointer>

class Activity;
class FileCopier;
class Navigation;
class ProgramState;
class PropertiesDialog;
class QTimer;
class ResourceOpener;
class ScheduledChecks;
class TrayControl;
class WindowPlacement;

// The main window is the shell around the pages: the navigation and page area, menus, status bar, tray, timers,
// and the order of start-up and exit. The pages talk to it only through PageShell.
class MainWindow : public QMainWindow, public PageShell
{
    Q_OBJECT
public:
    // `state` must be loaded already and outlive the window; FormCreate fills the controls from it. Every service
    // of `services` is set.
    MainWindow(ProgramState* state, NetworkServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the pages ask of the window.
    ProgramState& State() override { return *m_state; }
    const NetworkServices& Services() override;
    Activity& CurrentActivity() override { return *m_activity; }
    void OpenResource(const QString& address, const QString& failureText) override;
    FileCopier& Copier() override { return *m_copier; }
    void PlayNoticeSound() override;

    // The dialog's operations open it from the pages; what its Apply changed is shown here.
    void SetPropertiesDialog(PropertiesDialog* dialog);

    // The parts of the shell.
    Navigation& Navigator() const { return *m_navigation; }
    TrayControl& Tray() const { return *m_tray; }
    ScheduledChecks& Checks() const { return *m_checks; }
    ResourceOpener& Opener() const { return *m_opener; }

    // The end of the desktop session: ends at once, saving nothing.
    void EndSession();

Q_SIGNALS:
    // The window has closed after Exit: the program ends.
    void Closed();

public Q_SLOTS:
    // The Program menu and the tray's Exit.
    void exitProgram();
    void showAbout();
    void openHomePage();
    // RunMinimized's single tick.
    void hideAtStart();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void BuildMenus();
    void BuildStatusBar();
    // What the pages ask of the dialog, the tray and the window.
    void ConnectPages();
    void ConnectChecks();

public:
    // Hides the window once shortly after start when the options ask for it.
    QTimer* RunMinimized = nullptr;

private:
    ProgramState* m_state;
    const NetworkServices m_services;
    Activity* m_activity = nullptr;
    FileCopier* m_copier = nullptr;
    Navigation* m_navigation = nullptr;
    TrayControl* m_tray = nullptr;
    ScheduledChecks* m_checks = nullptr;
    WindowPlacement* m_placement = nullptr;
    ResourceOpener* m_opener = nullptr;
    QPointer<PropertiesDialog> m_properties;
    bool m_sessionEnding = false;
};
