#pragma once

#include <string>
#include <vector>

// The crash report: when a fatal signal (a bad memory access, an arithmetic or illegal
// instruction fault, an abort) or std::terminate ends the program, a plain-text report is
// appended to "BugReport" in the user's settings folder: the cause, the run it ends, the fault
// address with its module, the registers, the stack words, the call stack with the symbols the
// program knows, the code bytes, the program's version and the names of the open documents.
// The file is the user's own (the program's folder is shared by every user and may not be
// writable), and each report names its run, so that a start tells only of its own profile's
// last run. The handler that was installed before then runs, so the program still ends as it
// would have.
//
// The handler writes with plain system calls into buffers made before, and takes no lock.
class CBugReport {
public:
    // Installs the handlers (once; a later call only changes the path). Empty path: the
    // default place.
    static void Install(const std::string& path = {});
    // Puts the previous handlers back.
    static void Uninstall();
    // Appends a report of an exception the program caught and went on after (what: its text)
    // to the report file, from the program's own thread, not a signal handler; whether it was
    // written. It names no run, as the run goes on.
    static bool WriteExceptionReport(const std::string& what);
    // Where the report goes.
    static std::string ReportPath();
    // "BugReport" in the user's settings folder ("<config>/Tarnwick/BugReport").
    static std::string DefaultPath();
    // The run a report names ("Run: <run>"); the program gives the time its run began, once it
    // knows it is the copy that runs. Empty: none is named.
    static void SetRun(const std::string& run);
    // Whether the report file at path holds a report of that run (one of its newest reports).
    static bool ReportsRun(const std::string& path, const std::string& run);
    // The open documents the report names; the program calls it when documents come and go.
    static void SetDocuments(const std::vector<std::string>& names);
    // What the program is doing that may end it, named at the top of a report ("loading the
    // plug-in ..."), so that a fault in code the program did not write points at its source;
    // empty when the step is over. The libraries loaded so far are looked at again.
    static void SetActivity(const std::string& text);

    // The name of a fault: the classic exception name of the signal and its code, else the
    // system's text for the signal.
    static std::string FaultName(int signal, int code);
};
