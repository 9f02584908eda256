#pragma once

// The program's name, version and desktop entry, as the desktop sees them. Call once the application exists.
void SetApplicationIdentity();

// The program entry: single instance, data folder, the main window; returns the exit code.
int RunApplication(int argc, char** argv);
