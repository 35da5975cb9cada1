#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "interface/midifile/MCMidiRead.h"

#include <vector>

// While it lives, a file read on this thread (a MIDI file, or a document of the program's own
// format) lets the program's event loop turn at most every kTurnMs of reading, so the windows repaint, the status bar shows the read's progress
// and the timers run. Keys, clicks and the other programs' messages wait until the read is
// over, so no command reaches a piece half read; closing a main window meanwhile stops the
// read (the document is not opened) and closes that window once the read has unwound. Any
// other window, a message box the open shows among them, closes as ever. A read that starts
// inside a turn does not turn the loop itself.
class COpenPause : public QObject {
public:
    static constexpr int kTurnMs = 40;

    COpenPause();
    ~COpenPause() override;
    COpenPause(const COpenPause&) = delete;
    COpenPause& operator=(const COpenPause&) = delete;

    // Turns the event loop when kTurnMs have passed since the last turn; false once a close
    // asked the read to stop.
    bool Turn();
    bool Stopped() const { return m_stopped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether this pause turns the loop: on the main thread, outside another pause's turn.
    bool m_turns = false;
    bool m_stopped = false;
    QElapsedTimer m_sinceTurn;
    MCMidiRead::Pause m_previous;
    // The windows whose close waits for the read to unwind.
    std::vector<QPointer<QWidget>> m_closing;
};
