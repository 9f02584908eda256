#pragma once

// The program entry: single instance, data folder, the main window; returns the exit code.
int RunApplication(int argc, char** argv);
