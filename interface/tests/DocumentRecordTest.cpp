// Recording in a document: a take is one step to undo, and closing the document while it
// records audio finishes the take at once, so the document knows it has changed and asks
// whether to keep it.

#include "DocumentTestSupport.h"

#include "notabase/commands/CCAddTrack.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/EventTypes.h"
#include "platform/core/MessageLoop.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/record/CWaveRecorder.h"
#include "sequencer/states/SCPerform.h"

namespace {

using namespace documenttest;

// Applies the performance state code to doc at once, as the transport's buttons do.
void Perform(MCOpusDoc& doc, int code)
{
    auto* state = new SCPerform(code);
    state->SetSynchronous(1);
    state->Apply(doc.GetBaseEvent());
}

class DocumentRecordTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Four seconds of 22050 Hz mono 16-bit sound for the wave input to hear.
        m_capture = File("mic.wav");
        std::vector<uint8_t> sound(4 * 44100);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = static_cast<uint8_t>(i * 7);
        WriteMonoWave(m_capture, std::move(sound));

        m_previous = InstallCaptureDevices(m_capture, m_timers);
        m_wavegate = std::make_unique<CWavegate>();
        ASSERT_EQ(m_wavegate->Initialize(CWavegate::WG_INIT_MIDI | CWavegate::WG_INIT_WAVE), 1);
        m_wavegate->OpenDevices();
        m_wavegate->StartDevices();
    }
    void TearDown() override
    {
        m_wavegate.reset();
        plat::media::Backend::install(std::move(m_previous));
        DocumentTest::TearDown();
    }

    void Step(uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 10) {
            m_timers->advance(10);
            for (int round = 0; round < 2; ++round) {
                m_wavegate->SyncDriverThread();
                m_wavegate->GetDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, 0)->Sync();
                m_wavegate->GetDevice(CWavegate::WG_MIDI, CWavegate::WG_OUT, 0)->Sync();
            }
            plat::MessageLoop::current().pump();
        }
    }

    std::string m_capture;
    plat::media::ManualTimerService* m_timers = nullptr;
    std::unique_ptr<plat::media::Backend> m_previous;
    std::unique_ptr<CWavegate> m_wavegate;
};

TEST_F(DocumentRecordTest, ClosingWhileRecordingAudioAsksToKeepTheTake)
{
    MCOpusDoc doc;
    FillPiece(doc, 1, 8);
    auto* tracks = new CCAddTrack;
    tracks->AddWaveTrack(1);
    tracks->SetSynchronous(1);
    tracks->Apply(doc.GetBaseEvent());
    CSequence& sequence = *doc.GetSequence();
    sequence.EnableRecordLeadIn(0);
    sequence.SetInputWaveDevice(0);
    DCsqTrack* track = DCsqTrack::GetTrackData(1u, ECConductor::waveTrack, &sequence);
    ASSERT_EQ(sequence.GetWaveRecorder().AddTrack(track), 1);
    const std::string take = sequence.GetWaveRecorder().GetFileName(track);
    doc.SetModifiedFlag(0);

    Perform(doc, SCPerform::codeRecord);
    Step(1500);
    ASSERT_EQ(sequence.TestState(CSequence::stateRecording), 1);

    m_prompts.Answer(plat::UserPrompt::Answer::cancel);
    doc.OnFileClose();
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("Save changes"), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_NE(doc.GetBaseEvent(), nullptr) << "cancelled: the document stays open";
    Step(300);
    doc.OnCloseDocument();
    EXPECT_TRUE(std::filesystem::exists(take)) << "the take's file is kept";
    std::filesystem::remove(take);
}

int NotesIn(ECBase* element)
{
    int count = element && element->GetEventId() == EventId::Note ? 1 : 0;
    if (MCEventList* children = element ? element->GetChildren() : nullptr)
        for (ECBase* child : *children)
            count += NotesIn(child);
    return count;
}

// Takes recorded on the MIDI input of memory devices.
class DocumentTakeTest : public DocumentTest {
protected:
    // Fills doc with a staff of four quarter notes, recorded into without a lead-in, and starts
    // devices.
    static void ReadyToRecord(MCOpusDoc& doc, MemoryDevices& devices)
    {
        FillPiece(doc, 1, 4);
        doc.GetSequence()->EnableRecordLeadIn(0);
        devices.Start();
        devices.Step(500);
    }

    // Runs the devices' clock ms milliseconds on, handing on what they post at each step.
    static void Run(MemoryDevices& devices, int ms)
    {
        for (int done = 0; done < ms; done += 10) {
            devices.Step(10);
            plat::MessageLoop::current().pump();
        }
    }
};

// An edit, then a take played on the MIDI input: Undo takes back the take (and nothing
// else), Redo brings it again.
TEST_F(DocumentTakeTest, UndoAfterRecordingTakesBackTheTake)
{
    MemoryDevices devices;
    MCOpusDoc doc;
    ReadyToRecord(doc, devices);
    // The user's edit: an empty staff, which the take then records into.
    MCCommandMgr::BeginUndo(doc.GetBaseEvent(), "Add Staff");
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, 1);
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
    MCCommandMgr::EndUndo(doc.GetBaseEvent());
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    ASSERT_EQ(conductor->GetMaxTrackNumber(ECConductor::staffTrack), 2);

    Perform(doc, SCPerform::codeRecord);
    doc.GetBaseEvent()->SetCommandRate(0);
    Run(devices, 500);
    for (const int key : {60, 64}) {
        // Each message is handed on by the input's thread before the clock moves on, however
        // late that thread runs.
        ASSERT_TRUE(devices.In(0).feed(0x90u | static_cast<uint32_t>(key) << 8 | 100u << 16));
        devices.SettleMidiInput();
        Run(devices, 300);
        ASSERT_TRUE(devices.In(0).feed(0x80u | static_cast<uint32_t>(key) << 8));
        devices.SettleMidiInput();
        Run(devices, 200);
    }
    Perform(doc, SCPerform::codeStop);
    Run(devices, 500);
    ECTrack* staff = conductor->GetTrack(ECConductor::staffTrack, 2, 0);
    ASSERT_EQ(NotesIn(staff), 2);

    MCCommandMgr& commands = doc.GetBaseEvent()->GetCommandMgr();
    std::string name;
    commands.GetUndoString(name, -1);
    EXPECT_EQ(name, "Record");
    doc.OnEditUndo();
    plat::MessageLoop::current().pump();
    ASSERT_EQ(conductor->GetMaxTrackNumber(ECConductor::staffTrack), 2) << "the staff of the edit before stays";
    EXPECT_EQ(NotesIn(conductor->GetTrack(ECConductor::staffTrack, 2, 0)), 0);
    EXPECT_EQ(NotesIn(conductor->GetTrack(ECConductor::staffTrack, 1, 0)), 4);
    commands.GetUndoString(name, -1);
    EXPECT_EQ(name, "Add Staff");
    doc.OnEditRedo();
    plat::MessageLoop::current().pump();
    EXPECT_EQ(NotesIn(conductor->GetTrack(ECConductor::staffTrack, 2, 0)), 2);
}

// A command whose run fails, as an edit of an element gone meanwhile does.
class FailingCommand : public CCBase {
public:
    int Process() override { return 0; }
};

// Stop (3300) after a recording takes the command batching the recording set up away again:
// edits posted afterwards run one by one as they come, so none waits for a batch and a
// failing one takes no other edit down with it.
TEST_F(DocumentTakeTest, StopAfterRecordingRunsTheEditsOneByOneAgain)
{
    MemoryDevices devices;
    MCOpusDoc doc;
    ReadyToRecord(doc, devices);
    MCCommandMgr& commands = doc.GetBaseEvent()->GetCommandMgr();
    Perform(doc, SCPerform::codeRecord);
    Run(devices, 300);
    ASSERT_EQ(doc.GetSequence()->TestState(CSequence::stateRecording), 1);
    ASSERT_NE(commands.GetCommandTimer(), nullptr) << "the recording batches the edits";
    Perform(doc, SCPerform::codeStop);
    Run(devices, 300);
    EXPECT_EQ(commands.GetCommandTimer(), nullptr);

    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    const int staves = conductor->GetMaxTrackNumber(ECConductor::staffTrack);
    (new FailingCommand)->Apply(doc.GetBaseEvent());
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, 1);
    add->Apply(doc.GetBaseEvent());
    plat::MessageLoop::current().pump();
    EXPECT_EQ(conductor->GetMaxTrackNumber(ECConductor::staffTrack), staves + 1);
}

}  // namespace
