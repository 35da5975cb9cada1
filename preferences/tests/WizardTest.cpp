// The device wizard: its forms with and without the first run, Back, Next and Finish, the thru
// modes, what Finish writes, and Cancel after a test.

#include "preferences/tests/PrefsTestSupport.h"

#include "preferences/wizard/CWizardPgMidiPlay.h"
#include "preferences/wizard/CWizardPgThru.h"
#include "preferences/wizard/CWizardPgWave.h"
#include "preferences/wizard/CWizardPgWelcome.h"
#include "preferences/wizard/MCDeviceWizard.h"

#include "interface/pickers/MCDeviceList.h"
#include "notabase/prefs/Preferences.h"
#include "sequencer/prefs/MCSeqPreferences.h"
#include "platform/ui/dialog/ItemId.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace prefstest;

// The line of each form that says why its device list is empty (the welcome form has none).
constexpr int kNoDevicesLines[] = {0, CWizardPgMidiPlay::kNoDevices, CWizardPgThru::kNoDevices, CWizardPgWave::kNoDevices};

// Each test gets a fresh m_devices and m_script. The script answers the wizard when DoWizard runs
// it modally.
class WizardTest : public PrefsTest {
protected:
    // The wizard as DoWizard runs it; the test works it while it is shown.
    int Run(MCDeviceWizard& wizard, const std::function<int(MCDeviceWizard&)>& work)
    {
        // The answer gets the dialog during the modal run, and the value it returns becomes the
        // run's result.
        m_script.Answer([&](QDialog& dialog) {
            // Showing the dialog first makes the isVisible checks on the forms meaningful, since a
            // child is only visible once its window is.
            dialog.show();
            const int result = work(wizard);
            return result;
        });
        // Passing -1 and -1 keeps the default window title and the default second value.
        return wizard.DoWizard(-1, -1);
    }
    // The item lookup finds a child by its item id, for example kBack, kNext or 2 for Cancel.
    QPushButton* Button(MCDeviceWizard& wizard, int id) { return plat::ui::item<QPushButton>(&wizard, id); }
    QString Title(MCDeviceWizard& wizard) { return plat::ui::item<QLabel>(&wizard, MCDeviceWizard::kTitle)->text(); }

    Devices m_devices;
    DialogScript m_script;
};

TEST_F(WizardTest, TheFirstRunGreetsWithASoundAndWalksThroughEveryForm)
{
    // FirstRun reads as 1 when the key is missing, so the wizard adds the welcome form and plays
    // intro.wav.
    ASSERT_EQ(LoadIntPreference("Settings", "FirstRun", 1), 1);
    MCDeviceWizard wizard;
    const int result = Run(wizard, [&](MCDeviceWizard& w) {
        EXPECT_EQ(w.GetFormCount(), 4);
        EXPECT_TRUE(w.GetFlags() & MCDeviceWizard::kWelcome);
        EXPECT_EQ(m_devices.WaveOut().GetPlayerCount(), 1) << "intro.wav plays";
        const char* titles[] = {"Welcome!", "Midi Playback Device", "Midi Thru Options", "Digital Audio Options"};
        const char* shots[] = {"prefs-wizard-welcome", "prefs-wizard-midi-play", "prefs-wizard-thru", "prefs-wizard-wave"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Title(w), titles[i]);
            EXPECT_EQ(w.GetShownForm(), w.GetForm(i));
            EXPECT_TRUE(w.GetShownForm()->isVisible());
            EXPECT_EQ(Button(w, MCDeviceWizard::kBack)->isEnabled(), i > 0);
            EXPECT_EQ(Button(w, MCDeviceWizard::kNext)->text(), i == 3 ? "&Finish" : "&Next >");
            EXPECT_EQ((w.GetFlags() & MCDeviceWizard::kLastShown) != 0, i == 3);
            EXPECT_FALSE(Screenshot(w, shots[i]).empty());
            // The welcome form's entry is 0, and a lookup that finds no widget skips the check.
            if (QWidget* line = plat::ui::itemWidget(w.GetShownForm(), kNoDevicesLines[i])) {
                EXPECT_TRUE(line->isHidden()) << "devices are there";
            }
            // A Next press on the last form would finish, so only the first three forms advance.
            if (i < 3)
                Button(w, MCDeviceWizard::kNext)->click();
        }
        // Back from the wave form shows the thru form again and turns Finish back into Next.
        Button(w, MCDeviceWizard::kBack)->click();
        EXPECT_EQ(Title(w), "Midi Thru Options");
        EXPECT_EQ(Button(w, MCDeviceWizard::kNext)->text(), "&Next >");
        EXPECT_FALSE(w.GetForm(3)->isVisible());
        // The first Next returns to the wave form, and the second one is Finish, which accepts the
        // dialog.
        Button(w, MCDeviceWizard::kNext)->click();
        Button(w, MCDeviceWizard::kNext)->click();
        return w.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(LoadIntPreference("Settings", "FirstRun", 1), 1) << "the program clears it, not the wizard";
    // These match the font defaults, where a height of -24 becomes a pixel size of 24.
    EXPECT_EQ(wizard.GetTitleFont().family(), "Times New Roman");
    EXPECT_EQ(wizard.GetTitleFont().pixelSize(), 24);
    EXPECT_TRUE(wizard.GetTitleFont().bold() && wizard.GetTitleFont().italic());
}

// With FirstRun at 0 there is no welcome form, so the playback form is at position 0 and Back
// starts disabled.
TEST_F(WizardTest, LaterRunsStartOnThePlaybackFormWithoutASound)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    MCDeviceWizard wizard;
    Run(wizard, [&](MCDeviceWizard& w) {
        EXPECT_EQ(w.GetFormCount(), 3);
        EXPECT_EQ(Title(w), "Midi Playback Device");
        EXPECT_FALSE(Button(w, MCDeviceWizard::kBack)->isEnabled());
        EXPECT_EQ(m_devices.WaveOut().GetPlayerCount(), 0);
        // reject goes through the wizard's override, so the forms are cancelled and nothing is
        // saved.
        w.reject();
        return w.result();
    });
}

TEST_F(WizardTest, TheThruValuesGiveTheModeAndFinishWritesItBack)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    struct Mapping {
        int enabled, select, record, mode;
    };
    // A disabled thru gives none whatever the two auto flags are. An enabled thru with neither
    // flag gives manual, and one with either flag gives automatic.
    for (const Mapping m : {Mapping{0, 1, 1, CWizardPgThru::none}, Mapping{1, 0, 0, CWizardPgThru::manual},
                            Mapping{1, 1, 0, CWizardPgThru::automatic}, Mapping{1, 0, 1, CWizardPgThru::automatic}}) {
        // The trace packs the three inputs as digits; for example, 101 means enabled, select 0,
        // record 1.
        SCOPED_TRACE(m.enabled * 100 + m.select * 10 + m.record);
        EXPECT_EQ(CWizardPgThru::ModeOf(m.enabled, m.select, m.record), m.mode);
    }
    // Thru is enabled with both auto flags off, so the thru form must open in manual mode.
    SaveIntPreference("Sequencer\\Midi\\Thru", "Enabled", 1);
    SaveIntPreference("Sequencer\\Midi\\Thru", "AutoSetSelect", 0);
    SaveIntPreference("Sequencer\\Midi\\Thru", "AutoSetRecord", 0);
    {
        MCDeviceWizard wizard;
        Run(wizard, [&](MCDeviceWizard& w) {
            Button(w, MCDeviceWizard::kNext)->click();
            auto* thru = dynamic_cast<CWizardPgThru*>(w.GetShownForm());
            EXPECT_NE(thru, nullptr);
            EXPECT_EQ(thru->GetMode(), CWizardPgThru::manual);
            EXPECT_TRUE(plat::ui::item<QRadioButton>(thru, CWizardPgThru::kManual)->isChecked());
            EXPECT_TRUE(plat::ui::itemWidget(thru, CWizardPgThru::kDevice)->isEnabled());
            // Choosing automatic disables both the device list and its test button.
            plat::ui::item<QRadioButton>(thru, CWizardPgThru::kAutomatic)->click();
            EXPECT_FALSE(plat::ui::itemWidget(thru, CWizardPgThru::kDevice)->isEnabled());
            EXPECT_FALSE(plat::ui::itemWidget(thru, CWizardPgThru::kTest)->isEnabled());
            Button(w, MCDeviceWizard::kNext)->click();
            Button(w, MCDeviceWizard::kNext)->click();
            return w.result();
        });
    }
    // Automatic is saved as Enabled 1 with both auto flags at 1, and thru is also switched on at
    // once.
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "Enabled", -1), 1);
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "AutoSetRecord", -1), 1);
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "AutoSetSelect", -1), 1);
    EXPECT_EQ(m_devices.Wavegate().MidiThruEnabled(), 1);
    {
        MCDeviceWizard wizard;
        Run(wizard, [&](MCDeviceWizard& w) {
            Button(w, MCDeviceWizard::kNext)->click();
            // None is saved as Enabled 0 and switches thru off.
            plat::ui::item<QRadioButton>(w.GetShownForm(), CWizardPgThru::kNone)->click();
            Button(w, MCDeviceWizard::kNext)->click();
            Button(w, MCDeviceWizard::kNext)->click();
            return w.result();
        });
    }
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "Enabled", -1), 0);
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "AutoSetRecord", -1), 0);
    EXPECT_EQ(m_devices.Wavegate().MidiThruEnabled(), 0);
}

TEST_F(WizardTest, FinishWritesEachFormsKeysAndAnnouncesThem)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    AnnouncedStates announced;
    // This snapshot is compared after Finish, and only the lines that Finish adds are expected.
    const std::string before = Dump();
    MCDeviceWizard wizard;
    Run(wizard, [&](MCDeviceWizard& w) {
        plat::ui::item<MCDeviceList>(w.GetShownForm(), CWizardPgMidiPlay::kDevice)->SetSelectedDevice(1);
        Button(w, MCDeviceWizard::kNext)->click();
        plat::ui::item<QRadioButton>(w.GetShownForm(), CWizardPgThru::kManual)->click();
        // The combo index is stored as the channel, so index 5 is saved as Channel=5.
        plat::ui::item<QComboBox>(w.GetShownForm(), CWizardPgThru::kChannel)->setCurrentIndex(5);
        plat::ui::item<MCDeviceList>(w.GetShownForm(), CWizardPgThru::kDevice)->SetSelectedDevice(1);
        Button(w, MCDeviceWizard::kNext)->click();
        // Format index 13 is saved as 13 and applied as 44100 Hz, 2 channels, 16 bits.
        plat::ui::item<QComboBox>(w.GetShownForm(), CWizardPgWave::kFormat)->setCurrentIndex(13);
        Button(w, MCDeviceWizard::kNext)->click();
        return w.result();
    });
    // The keys appear sorted. The wave output device is saved as 0 even though no device was
    // picked on that form.
    EXPECT_EQ(Added(before, Dump()),
                          "Sequencer\\Midi\\Play\\Default Device=1\n"
                          "Sequencer\\Midi\\Thru\\AutoSetRecord=0\n"
                          "Sequencer\\Midi\\Thru\\AutoSetSelect=0\n"
                          "Sequencer\\Midi\\Thru\\Channel=5\n"
                          "Sequencer\\Midi\\Thru\\Device=1\n"
                          "Sequencer\\Midi\\Thru\\Enabled=1\n"
                          "Sequencer\\WaveAudio\\Default Output Device=0\n"
                          "Sequencer\\WaveAudio\\Default Output Format=13\n")
        << "the audio device under the name everything reads";
    // Finish announces exactly one state.
    EXPECT_EQ(announced.Take(), std::vector<int>{1600});
    EXPECT_EQ(m_devices.OutputFormat(), (std::vector<int>{44100, 2, 16}));
}

TEST_F(WizardTest, TestsPlayOnTheChosenDevicesAndCancelAfterATestWritesNothingAndPutsTheFormatBack)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    // This sets the format that is in use before the wizard runs; Cancel must restore it at the
    // end.
    WG_DevFormat format{};
    CWGDevice::FillFormat(&format, 9);
    m_devices.Wavegate().SetDeviceFormat(CWavegate::WG_WAVE, CWavegate::WG_OUT, CWavegate::WG_ALL_DEVICES, &format);
    // Default MIDI device 0 is enabled, and it must stay enabled after a test on device 1.
    m_devices.Wavegate().SetDefaultMidiDevice(0);
    m_devices.Wavegate().EnableDefaultMidiDevice(1);
    const std::string before = Dump();
    MCDeviceWizard wizard;
    const int result = Run(wizard, [&](MCDeviceWizard& w) {
        plat::ui::item<MCDeviceList>(w.GetShownForm(), CWizardPgMidiPlay::kDevice)->SetSelectedDevice(1);
        // The test sends a MIDI note-on at velocity 127 straight to device 1.
        plat::ui::item<QAbstractButton>(w.GetShownForm(), CWizardPgMidiPlay::kTest)->click();
        EXPECT_EQ(m_devices.Immediate(1), (std::vector<std::vector<uint8_t>>{{0x90, 69, 127}}));
        // Moving the clock past 500 ms sends the same note with velocity 0, which ends it.
        m_devices.Step(510);
        EXPECT_EQ(m_devices.Immediate(1), (std::vector<std::vector<uint8_t>>{{0x90, 69, 0}})) << "after 500 ms";
        EXPECT_EQ(m_devices.Wavegate().DefaultMidiDeviceEnabled(), 1);
        // Two Next presses go from the playback form through the thru form to the wave form.
        Button(w, MCDeviceWizard::kNext)->click();
        Button(w, MCDeviceWizard::kNext)->click();
        // Index 0 is applied during the test as 8000 Hz, mono, 8 bits.
        plat::ui::item<QComboBox>(w.GetShownForm(), CWizardPgWave::kFormat)->setCurrentIndex(0);
        plat::ui::item<QAbstractButton>(w.GetShownForm(), CWizardPgWave::kTest)->click();
        EXPECT_EQ(m_devices.OutputFormat(), (std::vector<int>{8000, 1, 8})) << "the test's format";
        EXPECT_EQ(m_devices.WaveOut().GetPlayerCount(), 1) << "test.wav plays";
        // Item id 2 is Cancel, which calls the wizard's reject and so each form's CancelForm.
        plat::ui::item<QPushButton>(&w, 2)->click();
        return w.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(Dump(), before) << "Cancel writes nothing";
    EXPECT_EQ(m_devices.OutputFormat(), (std::vector<int>{22050, 2, 16})) << "and the format in use is back";
}

TEST_F(WizardTest, AFreshProfileStartsWithThruOffAsTheSequencerDoes)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    // A fresh profile holds no thru Enabled key.
    ASSERT_FALSE(plat::Profile::instance().contains("Sequencer\\Midi\\Thru", "Enabled"));
    m_devices.Wavegate().EnableMidiThru(1);
    // Turning thru on and then running the sequencer's start-up must switch it off again.
    MCSeqPreferences::InitPreferences();
    EXPECT_EQ(m_devices.Wavegate().MidiThruEnabled(), 0) << "the sequencer's start-up";
    MCDeviceWizard wizard;
    Run(wizard, [&](MCDeviceWizard& w) {
        Button(w, MCDeviceWizard::kNext)->click();
        auto* thru = dynamic_cast<CWizardPgThru*>(w.GetShownForm());
        EXPECT_NE(thru, nullptr);
        // The missing key reads as disabled, so the thru form opens with none chosen.
        EXPECT_EQ(thru->GetMode(), CWizardPgThru::none);
        EXPECT_TRUE(plat::ui::item<QRadioButton>(thru, CWizardPgThru::kNone)->isChecked());
        Button(w, MCDeviceWizard::kNext)->click();
        Button(w, MCDeviceWizard::kNext)->click();
        return w.result();
    });
    // Finish writes the key as 0, so what the wizard saves matches what the sequencer set at
    // start-up.
    EXPECT_EQ(LoadIntPreference("Sequencer\\Midi\\Thru", "Enabled", -1), 0);
    EXPECT_EQ(m_devices.Wavegate().MidiThruEnabled(), 0);
}

// A machine without a sound output: no synthesizer, no wave output, no MIDI port.
class SilentWizardTest : public PrefsTest {
protected:
    QPushButton* Button(MCDeviceWizard& wizard, int id) { return plat::ui::item<QPushButton>(&wizard, id); }
    // Walks the forms of the shown wizard, checking what each device form says.
    void CheckForms(MCDeviceWizard& wizard);

    DialogScript m_script;
    NoMidiDevices m_none;
};

void SilentWizardTest::CheckForms(MCDeviceWizard& wizard)
{
    struct Form {
        int list;
        int line;
        const char* says;
        const char* shot;
    };
    // For each device form, this gives its list id, the id of its no-devices line, how that line
    // must start, and the screenshot name.
    const Form forms[] = {
        {CWizardPgMidiPlay::kDevice, CWizardPgMidiPlay::kNoDevices, "No MIDI output was found", "prefs-wizard-no-midi"},
        {CWizardPgThru::kDevice, CWizardPgThru::kNoDevices, "No MIDI output was found", "prefs-wizard-no-thru"},
        {CWizardPgWave::kDevice, CWizardPgWave::kNoDevices, "No sound output was found", "prefs-wizard-no-wave"},
    };
    for (int i = 0; i < 3; ++i) {
        const Form& form = forms[i];
        SCOPED_TRACE(form.shot);
        MCWizardForm* shown = wizard.GetShownForm();
        // With no devices, each list is empty and its no-devices line is shown.
        EXPECT_EQ(plat::ui::item<MCDeviceList>(shown, form.list)->count(), 0);
        auto* line = plat::ui::item<QLabel>(shown, form.line);
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->isHidden());
        EXPECT_TRUE(line->text().startsWith(form.says)) << line->text().toStdString();
        // Each line must also name the missing sound output as the cause.
        EXPECT_TRUE(line->text().contains("sound output")) << "the cause";
        EXPECT_FALSE(Screenshot(wizard, form.shot).empty());
        // Only two Next presses are made, so the last form is checked without finishing.
        if (i < 2)
            Button(wizard, MCDeviceWizard::kNext)->click();
    }
}

TEST_F(SilentWizardTest, EachEmptyDeviceListSaysWhy)
{
    SaveIntPreference("Settings", "FirstRun", 0);
    MCDeviceWizard wizard;
    m_script.Answer([&](QDialog& dialog) {
        dialog.show();
        CheckForms(wizard);
        // Rejecting inside the answer ends the modal run, and DoWizard returns Rejected.
        wizard.reject();
        return wizard.result();
    });
    EXPECT_EQ(wizard.DoWizard(-1, -1), QDialog::Rejected);
}

}  // namespace
