/*
 * Keeps the program's lists of loaded wave and MIDI files in one Store, loads them through the
 * file chooser and MediaFileInfo, and tells registered windows of each change with a posted system
 * command. A wave comes from a file or as a new recording. obj_MakeName hands out numbered paths
 * in the music folder, a wave loaded from one of those is marked unsaved, and obj_SaveWave moves
 * or copies it to a path the user picks. Wave and MIDI records take their keys from one shared
 * counter. obj_Initialize and obj_Terminate count users, and the lists are emptied when the last
 * one ends.
 */
#include "rack/outside/plinthstore/ObjectStore.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthbase/MessageBoxes.h"
#include "rack/outside/plinthstore/CdStore.h"
#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/outside/plinthstore/MediaFileInfo.h"
#include "rack/outside/plinthstore/RecordSetupDialog.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/ui/rackwindow/Window.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <vector>


namespace rack {

namespace {

constexpr int kStrWaveLoadFailed = 1400;
constexpr int kStrMidiLoadFailed = 1401;
constexpr int kStrSaveFailed = 1402;
constexpr int kStrCannotOpen = 1403;
constexpr const char* kRecordingPattern = "Recording %03d.wav";

struct Store {
    // Raised by obj_Initialize and lowered by obj_Terminate; the lists are emptied when it reaches
    // 0.
    int useCount = 0;
    // Shared by waves and MIDI records, and never reset, so a key is never given twice.
    int32_t nextKey = 1;
    std::vector<std::unique_ptr<WaveRecord>> waves;
    std::vector<std::unique_ptr<MidiRecord>> midis;
    // Recordings not yet saved under a name of the user's, by key.
    std::set<int32_t> unsaved;
    // Paths handed out for recordings, so two recordings never get the same one.
    std::set<std::string> madeNames;
    // One entry per registration, as (window, kind); registering twice gives two notices.
    std::vector<std::pair<plat::ui::Window*, int>> users;
    // Last folder used per kind, indexed by kind 0..2; empty means the default.
    std::string userDirs[3];
};

Store& store()
{
    static Store instance;
    return instance;
}

// Posts only to users of that kind, skipping windows that are gone.
void broadcast(int kind)
{
    for (const auto& [window, userKind] : store().users)
        if (userKind == kind && plat::ui::Window::isWindow(window))
            window->post(kSysCommandMessage, kObjectsChanged, 0);
}

// Remembers the folder of the last file chosen as the start for the next dialog.
std::vector<std::string> chooseFiles(plat::ui::Window* window, int kind)
{
    FileRequest request;
    request.multiple = true;
    request.title = GetString(kind == kObjWave ? kStrOpenWaveTitle : kStrOpenMidiTitle);
    request.filter = GetString(kind == kObjWave ? kStrWaveFilter : kStrMidiFilter);
    request.folder = obj_GetUserDir(kind);
    std::vector<std::string> files = FileChooser::choose(window, request);
    if (!files.empty())
        obj_SetUserDir(kind, plat::paths::folder(files.back()));
    return files;
}

// A file that cannot be opened (gone since it was listed, unreadable, not a regular file) is
// said as such, not as a file of the wrong kind; false after saying it.
bool opens(plat::ui::Window* window, const std::string& path)
{
    if (plat::RegularFile::open(path))
        return true;
    SpfMsgBox(window, kStrCannotOpen, path, kStrWindowTitle, kMbOk | kMbIconExclamation);
    return false;
}

// Returns the new index in waves, or -1 after telling the user why.
int loadOneWave(plat::ui::Window* window, const std::string& path)
{
    if (!opens(window, path))
        return -1;
    auto record = std::make_unique<WaveRecord>();
    if (!MediaFileInfo::readWave(path, *record)) {
        SpfMsgBox(window, kStrWaveLoadFailed, path, kStrWindowTitle, kMbOk | kMbIconExclamation);
        return -1;
    }
    // The key is taken only after the file reads, so a failed load uses none.
    record->key = store().nextKey++;
    record->name = path;
    record->path = path;
    // A recording made here is the user's to save until it is saved.
    if (store().madeNames.contains(path))
        store().unsaved.insert(record->key);
    store().waves.push_back(std::move(record));
    return static_cast<int>(store().waves.size()) - 1;
}

int loadOneMidi(plat::ui::Window* window, const std::string& path)
{
    if (!opens(window, path))
        return -1;
    // The header is checked first, so a file of another kind never reaches the MIDI parser.
    const std::optional<int32_t> length =
        MediaFileInfo::fileType(path) == kObjMidi ? MediaFileInfo::midiLengthTenths(path) : std::nullopt;
    if (!length) {
        SpfMsgBox(window, kStrMidiLoadFailed, path, kStrWindowTitle, kMbOk | kMbIconExclamation);
        return -1;
    }
    auto record = std::make_unique<MidiRecord>();
    record->key = store().nextKey++;
    record->path = path;
    record->lengthTenths = *length;
    store().midis.push_back(std::move(record));
    return static_cast<int>(store().midis.size()) - 1;
}

// Falls back to Music under the home folder when the system names no music folder.
std::string recordingFolder()
{
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty())
        music = QDir::homePath() + "/Music";
    return music.toStdString();
}

// Copies from to a new file beside to, on the disk before it takes to's place. Whatever
// step fails (a full disk, a folder that refuses the rename), the partial copy goes again
// and to keeps what it held.
bool replaceWithCopy(const std::string& from, const std::string& to)
{
    std::optional<plat::RegularFile> source = plat::RegularFile::open(from);
    if (!source)
        return false;
    try {
        plat::ReplacingFile copy(to);
        std::vector<uint8_t> buffer(64 * 1024);
        uint64_t offset = 0;
        for (;;) {
            const std::optional<size_t> got = source->read(buffer.data(), buffer.size());
            // A read error ends the copy before commit, so the target is left as it was.
            if (!got)
                return false;
            if (*got == 0)
                break;
            copy.writeAt(offset, buffer.data(), *got);
            offset += *got;
        }
        copy.commit();
        return true;
    } catch (const std::system_error& error) {
        plat::trace("obj -- %s could not be copied to %s: %s", from.c_str(), to.c_str(), error.what());
        return false;
    }
}

// Moves a finished recording to where the user saves it: renamed when it can be, else
// copied beside the target, which the copy then replaces; the recording goes only once its
// copy is in place.
bool moveFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (from == to)
        return true;
    // A rename can fail, for instance across file systems; the copy path then takes over.
    std::filesystem::rename(from, to, error);
    if (!error)
        return true;
    if (!replaceWithCopy(from, to))
        return false;
    // A failure to remove is ignored: the target is in place, so the move counts as done.
    std::filesystem::remove(from, error);
    return true;
}

}  // namespace

int obj_Initialize()
{
    ++store().useCount;
    return 0;
}

int obj_Terminate()
{
    Store& s = store();
    // Extra calls at 0 do nothing. nextKey, madeNames and the user folders survive, so names
    // already handed out stay reserved.
    if (s.useCount > 0 && --s.useCount == 0) {
        obj_StopCD(nullptr, 1, 1);
        s.waves.clear();
        s.midis.clear();
        s.unsaved.clear();
        s.users.clear();
    }
    return 0;
}

void obj_BroadcastChange(int kind)
{
    broadcast(kind);
}

void obj_RegisterUser(plat::ui::Window* deck, int kind)
{
    store().users.emplace_back(deck, kind);
}

void obj_UnregisterUser(plat::ui::Window* deck, int kind)
{
    // Removes every matching registration.
    std::erase(store().users, std::pair<plat::ui::Window*, int>(deck, kind));
}

int obj_GetType(std::string_view path)
{
    return MediaFileInfo::fileType(std::string(path));
}

// A given path loads without a dialog. Returns the index of the last file that loaded, so if the
// second of three fails, it is the third's; -1 when none loaded. Users are told once.
int obj_LoadWave(plat::ui::Window* window, const char* path)
{
    std::vector<std::string> files;
    if (path)
        files.emplace_back(path);
    else
        files = chooseFiles(window, kObjWave);
    int index = -1;
    for (const std::string& file : files)
        if (const int loaded = loadOneWave(window, file); loaded >= 0)
            index = loaded;
    if (index >= 0)
        broadcast(kObjWave);
    return index;
}

int obj_NewWave(plat::ui::Window*)
{
    auto record = std::make_unique<WaveRecord>();
    record->key = store().nextKey++;
    record->name = GetString(kStrUnnamedRecording, 30);
    record->setFormat(obj_GetRecordFormat());
    store().waves.push_back(std::move(record));
    // Only the deck about to record asks for one, and it knows: a notice arriving once it
    // records would make it stop.
    return static_cast<int>(store().waves.size()) - 1;
}

int obj_GetWaveCount()
{
    return static_cast<int>(store().waves.size());
}

WaveRecord* obj_GetWave(int, int index)
{
    if (index < 0 || index >= obj_GetWaveCount())
        return nullptr;
    return store().waves[size_t(index)].get();
}

// byKey selects by key, else by index. The unsaved mark goes with the wave.
int obj_EmptyWave(int byKey, int indexOrKey)
{
    auto& waves = store().waves;
    auto found = waves.end();
    if (byKey)
        found = std::find_if(waves.begin(), waves.end(), [indexOrKey](const auto& w) { return w->key == indexOrKey; });
    else if (indexOrKey >= 0 && indexOrKey < obj_GetWaveCount())
        found = waves.begin() + indexOrKey;
    if (found == waves.end())
        return -1;
    store().unsaved.erase((*found)->key);
    waves.erase(found);
    broadcast(kObjWave);
    return 0;
}

int obj_MatchName(int kind, std::string_view name)
{
    if (kind == kObjWave) {
        // A wave matches by name or by path; a MIDI record matches by path only.
        for (size_t i = 0; i < store().waves.size(); ++i)
            if (store().waves[i]->name == name || store().waves[i]->path == name)
                return static_cast<int>(i);
    } else if (kind == kObjMidi) {
        for (size_t i = 0; i < store().midis.size(); ++i)
            if (store().midis[i]->path == name)
                return static_cast<int>(i);
    }
    return -1;
}

// 1 only for a recording not yet saved under a name of the user's.
int obj_GetState(int, const WaveRecord* wave)
{
    return wave && store().unsaved.contains(wave->key) ? 1 : 0;
}

// Mode 0 saves only an unsaved recording. Returns 0 when done or nothing needed doing, 1 when
// cancelled, and -1 on failure.
int obj_SaveWave(plat::ui::Window* window, int, int index, int mode)
{
    WaveRecord* wave = obj_GetWave(0, index);
    if (!wave)
        return -1;
    const bool unsaved = obj_GetState(0, wave) == 1;
    if (!unsaved && mode == 0)
        return 0;
    // A new wave with no file yet has nothing to save.
    if (wave->path.empty())
        return -1;
    FileRequest request;
    request.save = true;
    request.title = GetString(kStrWindowTitle);
    request.filter = GetString(kStrWaveFilter);
    request.folder = obj_GetUserDir(kObjWave);
    request.suggestedName = plat::paths::name(wave->path);
    const std::vector<std::string> chosen = FileChooser::choose(window, request);
    if (chosen.empty())
        return 1;
    std::string target = chosen.front();
    // A name typed without an extension gets one: "Take" becomes "Take.wav".
    if (plat::paths::extension(target).empty())
        target += ".wav";
    bool done = false;
    if (unsaved) {
        // An unsaved recording is the program's own file, so it is moved, not copied.
        done = moveFile(wave->path, target);
    } else if (target != wave->path) {
        // A saved wave is copied: the file it came from stays the user's.
        done = replaceWithCopy(wave->path, target);
    } else {
        done = true;
    }
    if (!done) {
        SpfMsgBox(window, kStrSaveFailed, target, kStrWindowTitle, kMbOk | kMbIconStop);
        return -1;
    }
    // Once saved, the old recording path is no longer reserved.
    store().madeNames.erase(wave->path);
    store().unsaved.erase(wave->key);
    wave->path = target;
    wave->name = target;
    obj_SetUserDir(kObjWave, plat::paths::folder(target));
    broadcast(kObjWave);
    return 0;
}

int obj_FillWaveDataBlock(WaveRecord* wave, int, int, int)
{
    if (!wave)
        return -1;
    // Empties the wave's length and clears its unsaved mark; the other arguments are ignored.
    wave->length = 0;
    store().unsaved.erase(wave->key);
    return 0;
}

int obj_MakeName(plat::ui::Window*, int, std::string& out)
{
    const std::string folder = recordingFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return -1;
    // Takes the first number whose path is not on disk, not handed out and not a loaded wave. With
    // "Recording 001.wav" on disk and 002 handed out earlier, it gives 003. Past 999 the number
    // has more digits.
    for (int number = 1; number < 100000; ++number) {
        const std::string path = plat::paths::join(folder, plat::format(kRecordingPattern, number));
        if (!std::filesystem::exists(path, error) && !store().madeNames.contains(path) &&
            obj_MatchName(kObjWave, path) < 0) {
            store().madeNames.insert(path);
            out = path;
            return 0;
        }
    }
    return -1;
}

std::string obj_GetUserDir(int kind)
{
    if (kind < 0 || kind > 2)
        return {};
    const std::string& folder = store().userDirs[kind];
    // The default is the recording folder for waves and the home folder otherwise.
    return folder.empty() ? (kind == kObjWave ? recordingFolder() : QDir::homePath().toStdString()) : folder;
}

void obj_SetUserDir(int kind, std::string_view folder)
{
    if (kind >= 0 && kind <= 2)
        store().userDirs[kind] = folder;
}

void obj_RecordSetupDialog(plat::ui::Window* window)
{
    RecordSetupDialog dialog(window ? window->widget() : nullptr);
    // Modal; the format it stores is what obj_GetRecordFormat returns afterwards.
    dialog.exec();
}

WaveFormat obj_GetRecordFormat()
{
    return RecordSetupDialog::storedFormat();
}

int obj_LoadMidi(plat::ui::Window* window, const char* path)
{
    std::vector<std::string> files;
    if (path)
        files.emplace_back(path);
    else
        files = chooseFiles(window, kObjMidi);
    int index = -1;
    for (const std::string& file : files)
        if (const int loaded = loadOneMidi(window, file); loaded >= 0)
            index = loaded;
    if (index >= 0)
        broadcast(kObjMidi);
    return index;
}

int obj_GetMidiCount()
{
    return static_cast<int>(store().midis.size());
}

MidiRecord* obj_GetMidi(int, int index)
{
    if (index < 0 || index >= obj_GetMidiCount())
        return nullptr;
    return store().midis[size_t(index)].get();
}

int obj_EmptyMidi(int, int index)
{
    if (index < 0 || index >= obj_GetMidiCount())
        return -1;
    // Index only; MIDI records carry no unsaved state to clear.
    store().midis.erase(store().midis.begin() + index);
    broadcast(kObjMidi);
    return 0;
}

}  // namespace rack
