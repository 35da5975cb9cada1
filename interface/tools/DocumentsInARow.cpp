// What a tool does with documents: three made, filled and closed one after another (a new one,
// one opened from the file the first was saved to, a new one again), and the process ends the
// moment the last one is gone. The tests run it, under the sanitizers too, whose leak check at
// the end must find nothing of the pieces. Its one argument is a folder of its own for the
// settings and the file; its exit status is 0 when it did all of it, and 7 when a piece was
// still being freed as the process ended.

#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusHeader.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/model/ECNote.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECMeasure.h"
#include "platform/core/Profile.h"
#include "sequencer/InitSequencer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The threads of this process.
long Threads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
}

long threadsAtStart = 0;

// Runs after the statics made after main began are gone, the last thing before the
// sanitizers' leak check: a thread more than main began with is one freeing a piece.
void CheckNothingIsStillBeingFreed()
{
    if (Threads() > threadsAtStart) {
        std::fputs("a piece was still being freed as the process ended\n", stderr);
        ::_exit(7);
    }
}

// Staves of quarter notes, bar after bar.
void Fill(MCOpusDoc& doc, int staves, int quarters)
{
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, staves);
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    conductor->GetConductorStaff()->GetConductorMeasureAtTime(MCTime(static_cast<float>(quarters) - 0.001f), 1, 1);
    for (int staff = 1; staff <= staves; ++staff) {
        for (int q = 0; q < quarters; ++q) {
            const MCTime time(static_cast<float>(q));
            auto* note = new ECNote(time, MCTime(1.0f));
            note->SetVoiceTrack(0, staff);
            conductor->GetMeasure(staff, time, 0, 0)->AddChild(note, 1);
        }
    }
    doc.GetSequence()->CheckDataIntegrity();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    plat::Profile::setFolder(folder);
    if (!InitSequencer())
        return 3;
    SaveIntPreference("Settings\\Save", "CreateBackup", 0);
    threadsAtStart = Threads();
    std::atexit(CheckNothingIsStillBeingFreed);
    const std::string path = folder + "/piece.kvd";
    for (int round = 0; round < 3; ++round) {
        auto doc = std::make_unique<MCOpusDoc>();
        if (round == 1) {
            if (!doc->OnOpenDocument(path))
                return 4;
        } else {
            if (!doc->OnNewDocument())
                return 5;
            // The last piece is the largest, so that the process ends while it is being freed
            // if anything lets it end then.
            Fill(*doc, round == 2 ? 16 : 4, round == 2 ? 1500 : 96);
        }
        if (round == 0) {
            doc->GetHeader()->SetFormat(MCOpusHeader::formatNative);
            if (!doc->OnSaveDocument(path))
                return 6;
        }
        doc->OnCloseDocument();
    }
    return 0;
}
