// The templates beside the program, as the build writes them: each opens, and each staff has
// the type, clefs, keys, name, program and channel of its instrument.

#include "AppTestSupport.h"

#include "app/core/CTemplateListCtrl.h"
#include "app/program/CNewMusicDlg.h"
#include "app/program/MCDocManager.h"
#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiRead.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/ECText.h"
#include "notabase/score/ECClef.h"
#include "notabase/score/ECKey.h"
#include "notabase/score/ECStaff.h"
#include "notabase/states/SCFile.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "sequencer/values/MCVoiceMap.h"

#include <map>
#include <set>

namespace {

struct ExpectedStaff {
    std::string name;
    int staffType;
    // Clef of each hand; a plain staff has one hand.
    std::vector<int> clefs;
    int program;
    unsigned int channel;
};

struct ExpectedTemplate {
    std::string name;
    std::vector<ExpectedStaff> staves;
};

const std::vector<ExpectedTemplate> kShipped = {
    {"Single Staff", {{"Track 1", 0, {0}, 0, 0}}},
    {"Piano", {{"Piano", 1, {0, 3}, 0, 0}}},
    {"String Quartet",
     {{"Violin I", 0, {0}, 40, 0},
      {"Violin II", 0, {0}, 40, 1},
      {"Viola", 0, {7}, 41, 2},
      {"Cello", 0, {3}, 42, 3}}},
    {"Rock Band",
     {{"Organ", 1, {0, 3}, 16, 0},
      {"Guitar", 0, {0}, 29, 1},
      {"Bass", 0, {3}, 33, 2},
      {"Drums", 3, {8}, 0, 9}}},
};

std::string TemplatePath(const std::string& name)
{
    return std::string(QUAVIX_BIN) + "/Templates/" + name + ".kvt";
}

std::string NameOf(ECStaff* staff)
{
    std::string name;
    if (MCEventList* children = staff->GetChildren()) {
        for (ECBase* child : *children) {
            if (auto* text = dynamic_cast<ECText*>(child); text && text->GetTextType() == 3)
                name += text->GetText();
        }
    }
    return name;
}

// The program and the channel of voice 0 of a staff: what it plays.
struct Instrument {
    int program = -1;
    unsigned int channel = 0;
    auto operator<=>(const Instrument&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Instrument& i)
{
    return out << "program " << i.program << " on channel " << i.channel;
}

Instrument InstrumentOf(ECStaff* staff)
{
    Instrument instrument;
    auto* data = dynamic_cast<DCsqStaff*>(staff->GetData(0, 0));
    if (!data)
        return instrument;
    instrument.channel = data->GetVoiceMap(0)->GetChannel();
    CMidiEnvelopeMgr* envelopes = data->GetMidiEnvelopeMgr(0, 0);
    ECPatchEnv* patches = envelopes ? envelopes->GetPatchEnv(0) : nullptr;
    if (ECEnvPoint* start = patches ? patches->GetPointAt(MCTime(0.0f)) : nullptr)
        instrument.program = ECPatchEnv::GetProgram(start->GetValue());
    return instrument;
}

// What each track chunk of a file holds at its first tick: its key signatures and its channel
// messages (status with the channel, then the data bytes), running status spelt out.
struct ChunkStart {
    int keys = 0;
    std::vector<std::vector<uint8_t>> messages;
};

std::vector<ChunkStart> ChunkStarts(const std::vector<uint8_t>& file)
{
    std::vector<ChunkStart> chunks;
    size_t at = 14;
    while (at + 8 <= file.size()) {
        const size_t end = std::min(file.size(), at + 8 + (size_t(file[at + 4]) << 24 | size_t(file[at + 5]) << 16 |
                                                           size_t(file[at + 6]) << 8 | file[at + 7]));
        at += 8;
        ChunkStart& chunk = chunks.emplace_back();
        uint8_t running = 0;
        long tick = 0;
        const auto number = [&] {
            long value = 0;
            while (at < end) {
                const uint8_t b = file[at++];
                value = value << 7 | (b & 0x7F);
                if (!(b & 0x80))
                    break;
            }
            return value;
        };
        while (at < end) {
            tick += number();
            const uint8_t status = at < end ? file[at] : 0;
            if (status == 0xFF) {
                const uint8_t type = at + 1 < end ? file[at + 1] : 0;
                at += 2;
                at += static_cast<size_t>(number());
                chunk.keys += type == 0x59 ? 1 : 0;
                running = 0;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                ++at;
                at += static_cast<size_t>(number());
                running = 0;
                continue;
            }
            if (status & 0x80) {
                running = status;
                ++at;
            }
            const size_t length = (running & 0xE0) == 0xC0 ? 1 : 2;
            std::vector<uint8_t> message{running};
            for (size_t i = 0; i < length && at < end; ++i)
                message.push_back(file[at++]);
            if (tick == 0)
                chunk.messages.push_back(message);
        }
        at = end;
    }
    return chunks;
}

class ShippedTemplatesTest : public apptest::FrameTest {};

// Each template, made into a new document as File New makes it, against the table: 8 bars of
// 4/4, then per staff its type, the clef and a C major key on every hand, its name, the
// program at the start of every voice's patch envelope (voice 0 must have one), and every
// voice on the staff's channel, which no other staff of the template shares.
TEST_F(ShippedTemplatesTest, EachTemplateHoldsItsInstruments)
{
    MCDocManager manager(*m_template);
    manager.SetMainWindow(m_frame.get());
    const MCTime zero(0.0f);
    for (const ExpectedTemplate& expected : kShipped) {
        SCOPED_TRACE(expected.name);
        MCOpusDoc* doc = manager.OpenTemplate(TemplatePath(expected.name).c_str());
        ASSERT_NE(doc, nullptr);
        plat::ui::test::deliverPosted();
        ECConductor* conductor = doc->GetBaseEvent()->GetConductor();
        EXPECT_EQ(conductor->GetMaxMeasureNumber(), 8);
        ECMeter* meter = conductor->GetMeterAtTime(zero);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->GetNumerator(), 4);
        EXPECT_EQ(meter->GetDenominator(), 4);
        ASSERT_EQ(conductor->GetMaxTrackNumber(1), static_cast<int>(expected.staves.size()));
        std::set<unsigned int> channels;
        for (size_t number = 1; number <= expected.staves.size(); ++number) {
            const ExpectedStaff& want = expected.staves[number - 1];
            SCOPED_TRACE(want.name);
            auto* staff = dynamic_cast<ECStaff*>(conductor->GetTrack(1, static_cast<int>(number), 0));
            ASSERT_NE(staff, nullptr);
            EXPECT_EQ(staff->GetStaffType(), want.staffType);
            EXPECT_EQ(NameOf(staff), want.name);
            EXPECT_NE(conductor->GetMeasure(staff->GetTrack(), 8), nullptr);
            for (size_t hand = 0; hand < want.clefs.size(); ++hand) {
                ECClef* clef = staff->GetClefAtTime(zero, static_cast<unsigned char>(hand));
                ASSERT_NE(clef, nullptr) << "hand " << hand;
                EXPECT_EQ(clef->GetClefType(), want.clefs[hand]) << "hand " << hand;
                ECKey* key = staff->GetKeyAtTime(zero, static_cast<unsigned char>(hand));
                ASSERT_NE(key, nullptr) << "hand " << hand;
                EXPECT_EQ(key->GetNumSharps(), 0);
                EXPECT_EQ(key->GetNumFlats(), 0);
                EXPECT_EQ(key->GetMode(), 0);
            }
            auto* data = dynamic_cast<DCsqStaff*>(staff->GetData(0, 0));
            ASSERT_NE(data, nullptr);
            for (int voice = 0; voice < DCsqStaff::voiceCount; ++voice) {
                EXPECT_EQ(data->GetVoiceMap(voice)->GetChannel(), want.channel) << "voice " << voice;
                CMidiEnvelopeMgr* envelopes = data->GetMidiEnvelopeMgr(voice, 0);
                ECPatchEnv* patches = envelopes ? envelopes->GetPatchEnv(0) : nullptr;
                ECEnvPoint* start = patches ? patches->GetPointAt(zero) : nullptr;
                if (voice == 0) {
                    ASSERT_NE(start, nullptr);
                }
                if (start) {
                    EXPECT_EQ(ECPatchEnv::GetProgram(start->GetValue()), want.program) << "voice " << voice;
                }
            }
            const unsigned int channel = data->GetVoiceMap(0)->GetChannel();
            EXPECT_TRUE(channels.insert(channel).second) << "channel " << channel << " shared";
        }
        EXPECT_FALSE(doc->IsModified());
        doc->OnCloseDocument();
        plat::ui::test::deliverPosted();
    }
}

// Each template, written as a MIDI file of either type and read back, plays the instruments it
// was made with, though none of its staves holds a note: each staff sets up its channel with
// its bank, program, volume, pan, reverb and chorus at the start, and each track says the key
// once (a grand staff has a key on each hand).
TEST_F(ShippedTemplatesTest, EachTemplateKeepsItsInstrumentsThroughAMidiFile)
{
    MCDocManager manager(*m_template);
    manager.SetMainWindow(m_frame.get());
    for (const ExpectedTemplate& expected : kShipped) {
        SCOPED_TRACE(expected.name);
        MCOpusDoc* doc = manager.OpenTemplate(TemplatePath(expected.name).c_str());
        ASSERT_NE(doc, nullptr);
        plat::ui::test::deliverPosted();
        std::vector<Instrument> made;
        for (const ExpectedStaff& staff : expected.staves)
            made.push_back({staff.program, staff.channel});
        for (int format : {0, 1}) {
            SCOPED_TRACE(format);
            MCMidiMemFile file("out.mid");
            {
                MCOpusMidiDocument source(*doc);
                ASSERT_EQ(MCMidiWrite().SaveMidiFile(file, source, format, 480), 1);
            }
            const std::vector<ChunkStart> chunks = ChunkStarts(file.GetBytes());
            std::map<unsigned int, std::set<std::pair<int, int>>> setUp;  // channel: (controller or -1 for the program, value)
            for (size_t chunk = 0; chunk < chunks.size(); ++chunk) {
                EXPECT_LE(chunks[chunk].keys, 1) << "key signatures in chunk " << chunk;
                for (const std::vector<uint8_t>& m : chunks[chunk].messages) {
                    if ((m[0] & 0xF0) == 0xB0)
                        setUp[m[0] & 0x0Fu].insert({m[1], m[2]});
                    else if ((m[0] & 0xF0) == 0xC0)
                        setUp[m[0] & 0x0Fu].insert({-1, m[1]});
                }
            }
            for (const Instrument& instrument : made) {
                const std::set<std::pair<int, int>>& settings = setUp[instrument.channel];
                for (int controller : {0, 32, 7, 10, 91, 93})
                    EXPECT_EQ(std::count_if(settings.begin(), settings.end(), [&](const auto& s) { return s.first == controller; }), 1)
                        << "controller " << controller << " of " << instrument;
                EXPECT_EQ(settings.count({-1, instrument.program}), 1u) << instrument;
            }

            MCOpusDoc back;
            {
                MCOpusMidiDocument target(back);
                MCMidiMemFile in("out.mid", file.GetBytes());
                MCMidiRead reader;
                ASSERT_EQ(reader.LoadMidiFile(in, target), 1) << reader.GetErrorText();
                (new SCFile(1301))->Apply(back.GetBaseEvent());
            }
            ECConductor* conductor = back.GetBaseEvent()->GetConductor();
            std::vector<Instrument> read;
            for (int number = 1; number <= conductor->GetMaxTrackNumber(1); ++number) {
                if (auto* staff = dynamic_cast<ECStaff*>(conductor->GetTrack(1, number, 0)))
                    read.push_back(InstrumentOf(staff));
            }
            std::vector<Instrument> want = made;
            if (format == 0) {
                // One track of every channel comes back as a staff for each channel.
                std::sort(want.begin(), want.end(), [](const Instrument& a, const Instrument& b) { return a.channel < b.channel; });
                std::sort(read.begin(), read.end(), [](const Instrument& a, const Instrument& b) { return a.channel < b.channel; });
            }
            EXPECT_EQ(read, want);
            plat::ui::test::deliverPosted();
        }
        doc->OnCloseDocument();
        plat::ui::test::deliverPosted();
    }
}

class ShippedTemplatesDialogTest : public apptest::FrameTest {};

// The New Music Document dialog lists every shipped template.
TEST_F(ShippedTemplatesDialogTest, TheNewMusicDialogListsThem)
{
    SaveStringPreference("Settings\\New", "Template", "Rock Band");
    CNewMusicDlg dialog;
    auto* list = plat::ui::item<CTemplateListCtrl>(&dialog, CNewMusicDlg::kListId);
    ASSERT_NE(list, nullptr);
    for (const ExpectedTemplate& expected : kShipped)
        EXPECT_TRUE(list->SelectTemplate(expected.name)) << expected.name;
    ASSERT_TRUE(list->SelectTemplate("Rock Band"));
    dialog.show();
    apptest::saveScreenshot(dialog, "new-music-templates.png");
    dialog.reject();
}

}  // namespace
