/*
 * Builds and drives the rack's main frame: a toolbar of latching buttons above stacked bands (the
 * mixer and the wave, MIDI and CD decks), whose shown flags, tops and heights live in the shared
 * rackState(). Win_RackFrame dispatches the frame's messages. Creation builds the menu, toolbar
 * and bands; commands toggle bands and loops or run editors and dialogs; close stops the decks.
 * Each show or hide recomputes tops with rack_LayoutBands, moves the bands below, then
 * rack_FitFrame sizes the frame to the bands' total. Dialogs run through a replaceable
 * DialogRunner, and the frame is kept on an available screen.
 */
#include "rack/rackplayer/RackFrame.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthbase/MessageBoxes.h"
#include "rack/outside/plinthbase/ProgramStart.h"
#include "rack/outside/plinthfade/MixerBand.h"
#include "rack/outside/plinthopen/MidiEditorLink.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/outside/plinthtune/MidiPorts.h"
#include "rack/plinthart/GraphicCache.h"
#include "rack/plinthart/GraphicIds.h"
#include "rack/plinthart/PlinthProfile.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/rackplayer/CdDeck.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/rackplayer/MidiDeck.h"
#include "rack/rackplayer/WaveDeck.h"
#include "rack/rackplayer/MidiInputDialog.h"
#include "rack/rackplayer/RackBands.h"
#include "rack/rackplayer/RackMenu.h"
#include "rack/rackplayer/RackProfile.h"
#include "rack/rackplayer/RackStartup.h"
#include "rack/rackplayer/RackState.h"

#include "platform/ui/draw/DrawContext.h"
#include "platform/ui/rackwindow/Cursor.h"
#include "platform/ui/window/EventLoop.h"
#include "platform/ui/window/Menu.h"
#include "platform/ui/rackwindow/Window.h"
#include "platform/ui/rackwindow/WindowStyle.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QWidget>

#include <algorithm>
#include <array>

namespace rack {

namespace {

using plat::ui::Window;
using plat::ui::kCommandMessage;

// Client-pixel geometry of the toolbar buttons. The mixer button sits at x 171; the decks start at
// 241 in steps of 70, so with every deck present wave, MIDI and CD land at 241, 311 and 381.
constexpr int kToolbarButtonWidth = 61;
constexpr int kToolbarButtonHeight = 22;
constexpr int kToolbarButtonTop = 7;
constexpr int kMixerButtonLeft = 171;
constexpr int kDeckButtonLeft = 241;
constexpr int kDeckButtonStep = 70;
constexpr QPoint kLogoPosition(510, 6);
constexpr int kStrWaveEditor = 577;
constexpr int kStrNoWaveEditor = 581;
constexpr int kStrWaveEditorFailed = 582;

// The toolbar buttons, by band: mixer, wave, MIDI, CD.
std::array<Window*, 4>& toolbarButtons()
{
    // Indexed by command - kCmdMixer; a slot stays null for a band with no button.
    static std::array<Window*, 4> buttons{};
    return buttons;
}

DialogRunner& dialogRunner()
{
    // An empty runner makes runDialog fall back to QDialog::exec.
    static DialogRunner runner;
    return runner;
}

int runDialog(QDialog& dialog)
{
    return dialogRunner() ? dialogRunner()(dialog) : dialog.exec();
}

Window* buttonOf(uint32_t command)
{
    // The subtraction is unsigned, so a command below kCmdMixer wraps to a large index and gets
    // null; only the four commands from kCmdMixer on reach a slot.
    const uint32_t index = command - kCmdMixer;
    return index < 4 ? toolbarButtons()[index] : nullptr;
}

void latchButton(uint32_t command, bool down)
{
    // isWindow rejects both an empty slot and a button that is gone.
    if (Window* button = buttonOf(command); Window::isWindow(button))
        button->send(kCommandMessage, kControlLatch, intptr_t(down ? kLatchOn : kLatchOff));
}

plat::ui::Menu* frameMenu()
{
    Window* frame = rackState().frame;
    return Window::isWindow(frame) ? frame->menu() : nullptr;
}

Window* deckOf(uint32_t command)
{
    RackState& state = rackState();
    switch (command) {
    case kCmdWave: return state.waveDeck;
    case kCmdMidi: return state.midiDeck;
    case kCmdCd: return state.cdDeck;
    default: return nullptr;
    }
}

bool& shownFlag(uint32_t command)
{
    RackState& state = rackState();
    switch (command) {
    case kCmdToolbar: return state.showToolbar;
    case kCmdMixer: return state.showMixer;
    case kCmdWave: return state.showWave;
    case kCmdMidi: return state.showMidi;
    // Any other command, kCmdCd included, maps to the CD flag; topOf below does the same with the
    // CD top.
    default: return state.showCd;
    }
}

int topOf(uint32_t command)
{
    const RackState& state = rackState();
    switch (command) {
    case kCmdMixer: return state.mixerTop;
    case kCmdWave: return state.waveTop;
    case kCmdMidi: return state.midiTop;
    default: return state.cdTop;
    }
}

void postDeck(Window* deck, uint32_t command)
{
    if (Window::isWindow(deck))
        deck->post(kCommandMessage, command, 0);
}

// Moves the shown decks from first on to their tops; a hidden deck keeps size 0.
void moveDecks(uint32_t first)
{
    // Walks command values from first up to kCmdCd. A value with no deck, or a deck whose flag is
    // off, is skipped.
    for (uint32_t command = first; command <= kCmdCd; ++command)
        if (Window* deck = deckOf(command); Window::isWindow(deck) && shownFlag(command))
            deck->move(QRect(0, topOf(command), kBandWidth, kDeckHeight));
}

void applyOnTop(bool show)
{
    RackState& state = rackState();
    // onCreate passes false because the frame is not shown yet; the flag is also checked in the
    // menu and written to the profile.
    state.frame->setTopmost(state.onTop);
    if (show)
        state.frame->show(true);
    rack_CheckMenu(state.frame, nullptr, kCmdOnTop, state.onTop);
    RackProfile::writeOnTop(state.onTop);
}

void showToolbar()
{
    RackState& state = rackState();
    state.showToolbar = !state.showToolbar;
    for (Window* button : toolbarButtons())
        if (Window::isWindow(button))
            button->show(state.showToolbar);
    // Tops are recomputed first, so the mixer and decks move to positions that count the toolbar
    // in or out.
    rack_LayoutBands();
    if (state.showMixer && Window::isWindow(state.mixer)) {
        state.mixer->move(QRect(0, state.mixerTop, kBandWidth, state.mixerHeight));
        state.mixer->invalidate();
    }
    // The mixer was moved above, so only the decks from wave on are moved here.
    moveDecks(kCmdWave);
    rack_FitFrame();
    rack_CheckMenu(state.frame, nullptr, kCmdToolbar, state.showToolbar);
}

// Stops a deck for good.
void stopDeck(uint32_t command)
{
    RackState& state = rackState();
    switch (command) {
    case kCmdWave: wave_Stop(state.waveDeck, true); break;
    case kCmdMidi: midi_Stop(state.midiDeck, true); break;
    case kCmdCd: cd_Stop(state.cdDeck, true, true, kCdStopKindSuccess); break;
    default: break;
    }
}

// Shows or hides the mixer or a deck.
void toggleBand(uint32_t command)
{
    RackState& state = rackState();
    const bool isMixer = command == kCmdMixer;
    Window* band = isMixer ? state.mixer : deckOf(command);
    // A deck is stopped whether it is being shown or hidden.
    if (!isMixer)
        stopDeck(command);
    bool& shown = shownFlag(command);
    shown = !shown;
    latchButton(command, shown);
    rack_LayoutBands();
    if (Window::isWindow(band)) {
        if (shown) {
            band->move(QRect(0, topOf(command), kBandWidth, isMixer ? state.mixerHeight : kDeckHeight));
            band->show(true);
            band->invalidate();
        } else {
            band->move(QRect(0, 0, 0, 0));
            band->show(false);
        }
    }
    // Only bands below the toggled one change tops: after the mixer every deck moves, and after
    // the MIDI deck only the CD deck does.
    moveDecks(isMixer ? kCmdWave : command + 1);
    rack_FitFrame();
    rack_CheckMenu(state.frame, nullptr, command, shown);
}

void toggleLoop(uint32_t command)
{
    RackState& state = rackState();
    // Any command other than the wave or MIDI loop toggles the CD loop.
    bool& loop = command == kCmdWaveLoop ? state.waveLoop : command == kCmdMidiLoop ? state.midiLoop : state.cdLoop;
    loop = !loop;
    rack_CheckMenu(state.frame, nullptr, command, loop);
    // Shifting back by the distance from kCmdWaveLoop to kCmdWave turns a loop command into its
    // deck's command, for example kCmdMidiLoop into kCmdMidi.
    Window* deck = deckOf(command - (kCmdWaveLoop - kCmdWave));
    if (!Window::isWindow(deck))
        return;
    deck->invalidate();
    // The deck's own loop control has the command's id.
    for (Window* control : deck->children())
        if (control->id() == command)
            control->send(kCommandMessage, kControlLatch, intptr_t(loop ? kLatchOn : kLatchOff));
}

void runWaveEditor()
{
    RackState& state = rackState();
    const WaveRecord* wave = state.waveCount > 0 ? obj_GetWave(0, state.currentWave) : nullptr;
    const std::string name = wave ? wave->path : std::string();
    // Unless the wave deck is idle, it is stopped before the editor gets the file.
    if (state.waveState != kDeckIdle)
        wave_Stop(state.waveDeck, true);
    // A nonzero result ends here; zero falls through to the messages below.
    if (RunProgram("RunWaveEditor", name.c_str(), 1) != 0)
        return;
    plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
    const std::string editor = PlinthProfile::getString("Setup", "RunWaveEditor", "", 1024);
    // An editor missing from the profile gets a message naming the profile path; a configured
    // editor that failed gets one naming the editor.
    if (editor.empty())
        SpfMsgBox(state.frame, kStrNoWaveEditor, PlinthProfile::path(), kStrWaveEditor, kMbOk | kMbIconExclamation);
    else
        SpfMsgBox(state.frame, kStrWaveEditorFailed, editor, kStrWaveEditor, kMbOk | kMbIconStop);
}

void runMidiEditor()
{
    // A nonzero ms_Query result ends the command at once.
    if (ms_Query() != 0)
        return;
    RackState& state = rackState();
    std::string name;
    if (state.midiCount > 0) {
        const MidiRecord* midi = obj_GetMidi(0, state.currentMidi);
        // A current MIDI file with no record ends the command. With no files loaded, the editor
        // opens with an empty name.
        if (!midi)
            return;
        name = midi->path;
    }
    // Feedthru is turned off before the editor opens the file. rack_SetFeedthru then closes the
    // input, and the output too unless the deck plays on it.
    if (state.midiFeedthru) {
        state.midiFeedthru = false;
        rack_SetFeedthru();
    }
    if (state.midiState == kDeckPlaying)
        midi_Stop(state.midiDeck, true);
    // Only the low 16 bits of the result are tested; anything nonzero there is reported as a
    // failure.
    if ((ms_OpenMidiFile(name) & 0xFFFF) != 0) {
        plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
        MsgBox(state.frame, 580, 576, kMbOk | kMbIconStop);
        return;
    }
    // After the hand-off, the file is emptied from the store and the deck restarts its count and
    // current index from the store.
    if (state.midiCount > 0) {
        obj_EmptyMidi(0, state.currentMidi);
        state.midiCount = obj_GetMidiCount();
        state.currentMidi = 0;
        midi_ShowLoaded();
    }
}

void runMidiInputDialog()
{
    RackState& state = rackState();
    MidiInputDialog dialog(state.frame->widget(), state.midiInputDevice, state.midiFeedthru);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    state.midiInputDevice = dialog.device();
    // The ports are reopened or closed only when the feedthru flag changes; a new input device
    // alone takes effect the next time they open.
    if (dialog.feedthru() != state.midiFeedthru) {
        state.midiFeedthru = dialog.feedthru();
        rack_SetFeedthru();
    }
}

void paintToolbar(Window* frame)
{
    plat::ui::DrawContext dc = frame->beginPaint();
    const plat::ui::Bitmap* panel = GetGraphicPart(kPartTopPanel);
    // Without the panel part nothing is drawn, the logo included.
    if (!panel)
        return;
    dc.selectPalette(GetGraphicPalette());
    dc.realizePalette();
    dc.blit(0, 0, frame->clientRect().width(), kToolbarHeight, *panel, 0, 0);
    if (const plat::ui::Bitmap* logo = GetGraphicPart(kPartOemLogo))
        dc.blit(kLogoPosition.x(), kLogoPosition.y(), logo->width(), logo->height(), *logo, 0, 0);
}

void createToolbar(Window* frame)
{
    RackState& state = rackState();
    // All slots are cleared first, so an absent band's slot stays null.
    toolbarButtons() = {};
    const bool present[4] = {true, state.hasWave, state.hasMidi, state.hasCd};
    const char* looks[4] = {"*A", "*B", "*C", "*D"};
    int x = kDeckButtonLeft;
    for (int i = 0; i < 4; ++i) {
        if (!present[i])
            continue;
        // The mixer button's place is fixed. An absent deck does not advance x, so later decks
        // close the gap: with no MIDI deck, the CD button lands at 311.
        const int left = i == 0 ? kMixerButtonLeft : x;
        if (i > 0)
            x += kDeckButtonStep;
        toolbarButtons()[size_t(i)] =
            Window::create(kPrettyButtonClass, looks[i], plat::ui::style::kChild | plat::ui::style::kVisible,
                           QRect(left, kToolbarButtonTop, kToolbarButtonWidth, kToolbarButtonHeight), frame,
                           kCmdMixer + uint32_t(i));
        // Buttons are created visible and hidden at once when the toolbar is off.
        if (!state.showToolbar && toolbarButtons()[size_t(i)])
            toolbarButtons()[size_t(i)]->show(false);
    }
}

void createBands(Window* frame)
{
    using namespace plat::ui::style;
    RackState& state = rackState();
    const MixerCreateBlock block{kBandWidth, state.mixerHeight, 1, 0};
    state.mixer = Window::create(kMixerBandClass, "", kChild, QRect(0, 0, 0, 0), frame, 0, &block);
    if (state.mixer)
        state.mixerHeight = int(plat::ui::hiWord(uintptr_t(state.mixer->send(kCommandMessage, kMixerHeightCommand))));
    state.waveDeck = Window::create(kWaveDeckClass, "", kChild, QRect(0, 0, 0, 0), frame, kDeckWave);
    state.midiDeck = Window::create(kMidiDeckClass, "", kChild, QRect(0, 0, 0, 0), frame, kDeckMidi);
    state.cdDeck = Window::create(kCdDeckClass, "", kChild, QRect(0, 0, 0, 0), frame, kDeckCd);
    // rack_FitFrame computes the layout itself; rack_LayoutBands then stores the tops the moves
    // below use.
    rack_FitFrame();
    rack_LayoutBands();
    for (const uint32_t command : {kCmdMixer, kCmdWave, kCmdMidi, kCmdCd}) {
        Window* band = command == kCmdMixer ? state.mixer : deckOf(command);
        if (!Window::isWindow(band) || !shownFlag(command))
            continue;
        band->move(QRect(0, topOf(command), kBandWidth, command == kCmdMixer ? state.mixerHeight : kDeckHeight));
        // Only shown bands get their toolbar button latched on.
        latchButton(command, true);
    }
    const bool shown[] = {state.showMixer, state.showWave, state.showMidi, state.showCd};
    Window* bands[] = {state.mixer, state.waveDeck, state.midiDeck, state.cdDeck};
    for (size_t i = 0; i < std::size(bands); ++i)
        if (Window::isWindow(bands[i])) {
            // A hidden band keeps size 0 and stays off the screen.
            bands[i]->show(shown[i]);
            bands[i]->update();
        }
}

intptr_t onCreate(Window* frame)
{
    RackState& state = rackState();
    state.frame = frame;
    plat::ui::Cursor::setShape(plat::ui::CursorShape::wait);
    frame->setMenu(RackMenu::build());
    applyOnTop(false);
    // The menu is trimmed to the state, and ms_Query() == 0 is passed with it.
    RackMenu::trim(*frame->menu(), state, ms_Query() == 0);
    createToolbar(frame);
    createBands(frame);
    // A pending file is posted rather than opened here, so it is handled after creation finishes.
    // The atom is reset so it is posted once.
    if (state.pendingAtom != 0) {
        frame->post(kCommandMessage, kCmdOpenNamedFile, state.pendingAtom);
        state.pendingAtom = 0;
    }
    // Auto play goes through a command that starts a 100 ms timer. The timer handler plays the CD
    // deck once and kills the timer.
    if (state.autoPlay)
        frame->post(kCommandMessage, kCmdAutoPlay, 0);
    if (state.midiFeedthru)
        rack_SetFeedthru();
    DoRealizePalette(frame, 1);
    plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
    return 0;
}

// Stops the decks for good before the frame closes.
void closeDecks()
{
    RackState& state = rackState();
    // The CD deck's stop takes state.cdStopsAtExit where a band toggle passes true.
    cd_Stop(state.cdDeck, true, state.cdStopsAtExit, kCdStopKindSuccess);
    midi_Stop(state.midiDeck, true);
    wave_Stop(state.waveDeck, true);
}

void onCommand(Window* frame, uint32_t command, intptr_t lParam)
{
    RackState& state = rackState();
    switch (command) {
    // Deck commands are posted, so each deck handles them after this handler returns.
    case kCmdOpenWave: postDeck(state.waveDeck, kDeckPlaylistEditor); break;
    case kCmdCloseWave: postDeck(state.waveDeck, kDeckClose); break;
    case kCmdSaveWave: postDeck(state.waveDeck, kDeckSave); break;
    case kCmdOpenMidi: postDeck(state.midiDeck, kDeckPlaylistEditor); break;
    case kCmdCloseMidi: postDeck(state.midiDeck, kDeckClose); break;
    case kCmdInitializeCd: postDeck(state.cdDeck, kDeckInitializeCd); break;
    // Exit posts a close message, so it passes through kCloseMessage and closeDecks like any other
    // close.
    case kCmdExit: frame->post(plat::ui::kCloseMessage); break;
    case kCmdWaveEditor: runWaveEditor(); break;
    case kCmdMidiEditor: runMidiEditor(); break;
    case kCmdPlaylistEditor: RunProgram("RunPlayer", nullptr, 1); break;
    case kCmdToolbar: showToolbar(); break;
    case kCmdMixer:
    case kCmdWave:
    case kCmdMidi:
    case kCmdCd: toggleBand(command); break;
    case kCmdWaveLoop:
    case kCmdMidiLoop:
    case kCmdCdLoop: toggleLoop(command); break;
    case kCmdMidiInput: runMidiInputDialog(); break;
    case kCmdRecordingSetup: obj_RecordSetupDialog(frame); break;
    case kCmdHelpContents: ShowHelp(frame, 3, 0); break;
    case kCmdHelpRack: ShowHelp(frame, 1, 1); break;
    case kCmdAbout: AboutDialog(frame, 1); break;
    // Only the low 16 bits of lParam are taken as the atom.
    case kCmdOpenNamedFile: rack_OpenNamedFile(frame, uint16_t(lParam)); break;
    case kCmdAutoPlay: frame->setTimer(kAutoPlayTimer, 100); break;
    case kCmdOnTop:
        state.onTop = !state.onTop;
        applyOnTop(true);
        break;
    default: break;
    }
}

// The frame's rectangle moved onto a screen: the one that shows most of it, else the one
// nearest to it (a position stored with a screen that is gone), and kept inside that screen
// so that no deck is cut off at its edge.
QRect onAvailableScreen(const QRect& rect)
{
    // best stays empty when there is no screen.
    QRect best;
    long long mostShown = 0;
    long long nearest = -1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect shown = area.intersected(rect);
        const long long shownArea = (long long)shown.width() * shown.height();
        if (shownArea > mostShown) {
            mostShown = shownArea;
            best = area;
        }
        // Once any screen shows part of the rectangle, distances stop counting. Until then the
        // screen whose centre is nearest the rectangle's top-left wins.
        if (mostShown > 0)
            continue;
        const QPoint centre = area.center() - rect.topLeft();
        const long long distance = (long long)centre.x() * centre.x() + (long long)centre.y() * centre.y();
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            best = area;
        }
    }
    // With no screen to fit into, the rectangle is returned as given.
    if (best.isEmpty())
        return rect;
    QRect moved = rect;
    // Clamps into the area, and the max keeps the left edge on the area's left when the rectangle
    // is wider. For an area from 0 to 1919, a 600-wide rectangle at 1500 moves to 1920 - 600 =
    // 1320.
    moved.moveLeft(std::clamp(rect.left(), best.left(), std::max(best.left(), best.right() + 1 - rect.width())));
    moved.moveTop(std::clamp(rect.top(), best.top(), std::max(best.top(), best.bottom() + 1 - rect.height())));
    return moved;
}

}  // namespace

bool rack_CreateFrame()
{
    RackState& state = rackState();
    // Bands are read from the profile and laid out first, so the frame's first height counts them.
    RackProfile::readBands(state);
    rack_LayoutBands();
    const QPoint location = RackProfile::windowLocation();
    // The menu bar's height joins once the menu is set: rack_FitFrame settles the height.
    Window* frame = Window::create(
        kFrameClass, GetString(kStrWindowTitle), 0,
        onAvailableScreen(QRect(location, QSize(kFrameClientWidth, BandLayout::compute(state).total + 1))), nullptr);
    if (!frame)
        return false;
    // The menu bar's height is known once the frame holds it: the whole rack is kept on the screen.
    frame->move(onAvailableScreen(frame->windowRect()));
    // The desktop's end of session, answered on the frame's behalf.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, frame->widget(),
                     [](QSessionManager&) { rack_EndSession(); });
    frame->show(true);
    frame->update();
    return true;
}

intptr_t Win_RackFrame(Window* window, plat::ui::MessageId message, uintptr_t wParam, intptr_t lParam)
{
    using namespace plat::ui;
    RackState& state = rackState();
    switch (message) {
    case kCreateMessage:
        return onCreate(window);
    case kPaintMessage:
        paintToolbar(window);
        return 0;
    case kCommandMessage:
        onCommand(window, loWord(wParam), lParam);
        return 0;
    case kMoveMessage:
        // A minimized frame's location is not written, so the stored position stays the last
        // normal one.
        if (!window->widget()->isMinimized())
            RackProfile::writeWindowLocation(window->windowRect().topLeft());
        return 0;
    case kSetFocusMessage:
        DoRealizePalette(window, 1);
        return 0;
    case kKeyDownMessage:
        // Only the first press of F1 asks for help; F1 goes no further.
        if (wParam == kKeyF1) {
            if (!(uintptr_t(lParam) & (1u << 30)))
                ShowHelp(window, 3, 0);
            return 0;
        }
        return defWindowProc(window, message, wParam, lParam);
    case kTimerMessage:
        if (wParam == kAutoPlayTimer) {
            postDeck(state.cdDeck, kDeckPlay);
            // Killing the timer makes auto play fire only once.
            window->killTimer(kAutoPlayTimer);
        }
        return 0;
    case kCloseMessage:
        // The decks are stopped before default handling closes the frame.
        closeDecks();
        return defWindowProc(window, message, wParam, lParam);
    case kDestroyMessage:
        // The stored pointers and buttons are cleared, so later isWindow checks and
        // rack_EndSession find no frame; postQuit then ends the event loop.
        state.frame = state.mixer = state.waveDeck = state.midiDeck = state.cdDeck = nullptr;
        toolbarButtons() = {};
        EventLoop::postQuit(0);
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

bool rack_EndSession()
{
    RackState& state = rackState();
    // With no frame, the session end has nothing to stop or save.
    if (!Window::isWindow(state.frame))
        return true;
    closeDecks();
    RackProfile::writeShutdown(state);
    return true;
}

int rack_RunDialog(QDialog& dialog)
{
    return runDialog(dialog);
}

void rack_SetDeckLoaded(int deck, bool loaded)
{
    // Decks outside kDeckWave to kDeckCd are ignored; kDeckWave maps to slot 0.
    if (deck < kDeckWave || deck > kDeckCd)
        return;
    RackState& state = rackState();
    bool& stored = state.deckMenuEnabled[size_t(deck - kDeckWave)];
    // The menu is touched only when the stored state changes.
    if (stored == loaded)
        return;
    stored = loaded;
    if (plat::ui::Menu* menu = frameMenu())
        RackMenu::enableDeckItems(*menu, state, deck, loaded);
}

void rack_CheckMenu(Window* window, plat::ui::Menu* menu, uint32_t id, bool on)
{
    // With no menu passed, the window's own menu is used.
    if (!menu && Window::isWindow(window))
        menu = window->menu();
    if (menu)
        menu->checkItem(id, on);
}

void rack_LayoutBands()
{
    RackState& state = rackState();
    const BandLayout layout = BandLayout::compute(state);
    state.mixerTop = layout.mixerTop;
    state.waveTop = layout.waveTop;
    state.midiTop = layout.midiTop;
    state.cdTop = layout.cdTop;
}

void rack_FitFrame()
{
    Window* frame = rackState().frame;
    if (!Window::isWindow(frame))
        return;
    const QRect outer = frame->windowRect();
    const QMargins margins = frame->nonClientMargins();
    // The height is the non-client margins plus the bands' total plus 1; margins of 30 and 8 with
    // a total of 400 give 439.
    const int height = margins.top() + margins.bottom() + BandLayout::compute(rackState()).total + 1;
    // The rack has the size of its bands: the user does not resize it.
    frame->widget()->setFixedSize(outer.width(), height);
    frame->move(QRect(outer.left(), outer.top(), outer.width(), height));
}

void rack_SetFeedthru()
{
    RackState& state = rackState();
    // The output is shared with the MIDI deck: while the deck plays on it, it stays open as it is.
    const bool deckPlays = state.midiState == kDeckPlaying && mid_IsOutOpen();
    if (!state.midiFeedthru) {
        mid_CloseIn();
        if (!deckPlays)
            mid_CloseOut();
        return;
    }
    // A failed input open turns feedthru off. A failed output open also closes the input again, so
    // feedthru never stays half open.
    if (!mid_OpenIn(state.frame, state.midiInputDevice)) {
        state.midiFeedthru = false;
        MsgBox(state.frame, 517, 315, kMbOk | kMbIconStop);
        return;
    }
    if (!deckPlays && !mid_OpenOut(state.midiOutputDevice)) {
        mid_CloseIn();
        state.midiFeedthru = false;
        MsgBox(state.frame, 518, 315, kMbOk | kMbIconStop);
    }
}

DialogRunner rack_SetDialogRunner(DialogRunner runner)
{
    // The swap returns the previous runner, so a caller can put it back; an empty runner restores
    // QDialog::exec.
    std::swap(runner, dialogRunner());
    return runner;
}

}  // namespace rack
