/*
 * Shows the selected wave clips' file, format, start, duration and stop, merging each field over
 * the clips so that a field they differ in shows blank. On Apply, a new start or stop moves each
 * clip and leaves its length alone. Times are held in the wave view's display (musical or clock):
 * ToDisplay turns a score time into that display, and ToScore normalizes a time back before it is
 * applied. A typed start sets the stop from the shared duration, and a typed stop sets the start;
 * m_typedTime remembers which one was typed, so that a refresh after undo or redo can compute the
 * other again. Play gives the player a token holding the shared link and a serial; the end
 * callback queues the end to the interface thread only while the link still names the page.
 */
#include "inspector/pages/PCsqWave.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "interface/controls/MCButton.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/core/MCBitmap.h"
#include "interface/document/MCOpusDoc.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECWave.h"
#include "notabase/model/MCEventList.h"
#include "notabase/prefs/Preferences.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWGDevice.h"
#include "wavegate/CWaveFile.h"
#include "wavegate/CWavegate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

PLAT_IMPLEMENT_DYNCREATE(PCsqWave, MCInspectorPage)

namespace {

// Side in pixels of the play button and of the faces PlayFace draws; the face coordinates below
// assume 28.
constexpr int kPlaySize = 28;

// The play button's faces, drawn here: a triangle to start, a square while playing.
std::optional<QImage> PlayFace(QWidget* button, const MCDrawItem& item)
{
    // A ratio of zero or less falls back to 1, so the image never has an empty size; the image is
    // sized in device pixels, and the painter works in the logical 28 by 28.
    const qreal ratio = item.devicePixelRatio > 0 ? item.devicePixelRatio : 1.0;
    QImage image(QSize(kPlaySize, kPlaySize) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(button->palette().button().color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(item.disabled ? button->palette().mid().color() : QColor(0, 128, 0));
    // State 0 is the idle face (a triangle); any other state draws the square.
    if (item.itemState == 0) {
        painter.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(21, 14), QPointF(10, 21)}));
    } else {
        painter.setBrush(item.disabled ? button->palette().mid().color() : QColor(160, 0, 0));
        painter.drawRect(QRectF(9, 9, 10, 10));
    }
    // The frame is offset by half a pixel so that its one-pixel line falls on whole pixels.
    painter.setPen(button->palette().shadow().color());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, kPlaySize - 1, kPlaySize - 1));
    return image;
}

// One token per play, made on the heap by OnPlay and freed by OnPlayDone; link keeps the PlayLink
// alive after the page is gone, and serial tells one play's end from another's.
struct PlayToken {
    std::shared_ptr<void> link;
    int serial = 0;
};

}  // namespace

PCsqWave::PCsqWave(QWidget* parent) : MCInspectorPage(parent), m_link(std::make_shared<PlayLink>())
{
    setWindowTitle("&Performance");
    // The link names the page until the destructor clears it under the lock.
    m_link->page = this;
    auto* layout = new QVBoxLayout(this);
    auto* times = new QFormLayout;
    // Each edit is created with its id, by which onNotice and DoDataExchange tell the three apart.
    auto makeTime = [this](int id) {
        auto* edit = new MCTimeEdit(this);
        edit->Create(this, id, MCSpinEdit::kVisibleSpin);
        return edit;
    };
    m_editStart = makeTime(IDC_START);
    m_editDuration = makeTime(IDC_DURATION);
    // The duration is only ever derived from the clips or from start and stop, never typed.
    m_editDuration->setReadOnly(true);
    m_editStop = makeTime(IDC_STOP);
    times->addRow("Start", m_editStart);
    times->addRow("Duration", m_editDuration);
    times->addRow("Stop", m_editStop);
    auto* top = new QHBoxLayout;
    top->addLayout(times, 1);
    auto* play = new QVBoxLayout;
    m_buttonPlay = new MCButton(this);
    plat::ui::setItemId(m_buttonPlay, IDC_PLAY);
    m_buttonPlay->setToolTip("Play");
    play->addWidget(m_buttonPlay, 0, Qt::AlignHCenter);
    play->addWidget(new QLabel("Play", this), 0, Qt::AlignHCenter);
    play->addStretch(1);
    top->addLayout(play);
    layout->addLayout(top);

    auto* info = new QGroupBox("Wave Info", this);
    auto* rows = new QFormLayout(info);
    m_editPath = new QLineEdit(info);
    plat::ui::setItemId(m_editPath, IDC_PATH);
    m_editPath->setReadOnly(true);
    m_labelFormat = new QLabel(info);
    plat::ui::setItemId(m_labelFormat, IDC_FORMAT);
    rows->addRow("Path", m_editPath);
    rows->addRow("Format:", m_labelFormat);
    layout->addWidget(info);
    layout->addStretch(1);

    // One click handler both starts and stops; OnPlay decides which from the playing tag.
    connect(m_buttonPlay, &QAbstractButton::clicked, this, [this] { OnPlay(); });
}

PCsqWave::~PCsqWave()
{
    {
        // From here on an end that comes reaches nothing.
        const std::lock_guard lock(m_link->lock);
        m_link->page = nullptr;
    }
    // Stopping comes after the link is cleared, and with no lock held, since an end callback may
    // be waiting on that lock.
    StopPlaying();
}

bool PCsqWave::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    // Any stored value other than 0 is taken as the clock display (1); 0 is musical.
    m_nDisplayMode = LoadIntPreference("\\PlugIns\\Views\\Wave View", "DisplayMode", 1) == 0 ? 0 : 1;
    SetFormats();
    // The check keeps a second InitPage from adding more bitmaps; the two bitmaps are the idle and
    // playing states, whose faces PlayFace draws.
    if (m_buttonPlay->GetStateCount() == 0) {
        for (int state = 0; state < 2; ++state) {
            auto bitmap = std::make_unique<MCBitmap>();
            bitmap->Create(QSize(kPlaySize, kPlaySize), 24);
            m_buttonPlay->AddBitmap(std::move(bitmap));
        }
        m_buttonPlay->SetDrawItemFunc(&PlayFace);
        m_buttonPlay->SetTransparentColor(0xFF0000);
        m_buttonPlay->SetButtonStyle(MCButton::Toggle);
        m_buttonPlay->SetButtonMode(MCButton::Framed);
        m_buttonPlay->setFixedSize(kPlaySize, kPlaySize);
    }
    return true;
}

void PCsqWave::SetFormats()
{
    // Musical display gives start and stop one format and the duration another; clock display uses
    // one format for all three.
    const bool musical = m_nDisplayMode == 0;
    m_editStart->SetTimeFormat(musical ? 1 : 4);
    m_editStop->SetTimeFormat(musical ? 1 : 4);
    m_editDuration->SetTimeFormat(musical ? 5 : 4);
}

MCTime PCsqWave::ToDisplay(const MCTime& time) const
{
    MCTime shown = time;
    // Without a document the time comes back unchanged.
    if (MCOpusDoc* document = GetDocument()) {
        if (m_nDisplayMode == 0)
            document->GetSequence()->NormalizeTime(shown);
        else
            document->GetSequence()->ClockTime(shown);
    }
    return shown;
}

MCTime PCsqWave::ToScore(const MCTime& time) const
{
    MCTime score = time;
    if (MCOpusDoc* document = GetDocument())
        document->GetSequence()->NormalizeTime(score);
    return score;
}

void PCsqWave::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // A fresh selection starts with no field marked changed and no typed time, so MergeClips fills
    // every field.
    m_fields.Reset();
    m_typedTime = -1;
    MergeClips();
}

void PCsqWave::MergeClips()
{
    // Path, format and duration are always merged anew; start and stop keep a value the user
    // changed, which is what lets RefreshClips keep a typed time.
    m_editDuration->SetIndeterminate(false);
    m_strPath.clear();
    m_strFormat.clear();
    m_duration = MCTime::TimeZero();
    if (!m_fields.IsChanged(fieldStart)) {
        m_editStart->SetIndeterminate(false);
        m_start = MCTime::TimeZero();
    }
    if (!m_fields.IsChanged(fieldStop)) {
        m_editStop->SetIndeterminate(false);
        m_stop = MCTime::TimeZero();
    }
    MCEventList* events = GetEventList();
    if (!events)
        return;
    // When Merge returns true the clips differ in that field: the text is emptied, or the time
    // edit goes blank.
    auto mergeText = [this](int field, std::string& held, const std::string& value) {
        if (m_fields.Merge(field, held, value))
            held.clear();
    };
    auto mergeTime = [this](int field, MCTime& held, const MCTime& value, MCTimeEdit* edit) {
        if (m_fields.Merge(field, held, value))
            edit->SetIndeterminate(true);
    };
    for (ECBase* event : *events) {
        auto* wave = plat::dynamicDowncast<ECWave>(event);
        if (!wave)
            continue;
        const std::string& path = wave->GetFileName();
        std::string format;
        WG_DevFormat fileFormat{};
        if (CWaveFile::FileFormat(path.c_str(), fileFormat))
            CWGDevice::FillFormatString(&fileFormat, format);
        const MCTime start = ToDisplay(*wave->GetTime());
        // The stop is converted from the score end, not found by adding in the display; it takes
        // the start's mode so that stop minus start is a difference of like times.
        MCTime stop = ToDisplay(*wave->GetTime() + *wave->GetDuration());
        stop.SetMode(start.GetMode());
        // In musical display the duration is the clip's own; in clock display it is the clock stop
        // minus the clock start.
        MCTime duration = m_nDisplayMode == 0 ? *wave->GetDuration() : stop - start;
        duration.SetMode(start.GetMode());
        mergeText(fieldPath, m_strPath, path);
        mergeText(fieldFormat, m_strFormat, format);
        mergeTime(fieldStart, m_start, start, m_editStart);
        mergeTime(fieldDuration, m_duration, duration, m_editDuration);
        mergeTime(fieldStop, m_stop, stop, m_editStop);
        // Once every field is mixed, no further clip can change what is shown.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqWave::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    auto* wave = plat::dynamicDowncast<ECWave>(event);
    if (!wave)
        return;
    // The base runs only for wave events; other events in the selection are left alone.
    MCInspectorPage::UpdateEvent(event, commands);
    // A changed start takes precedence over a changed stop, so a start derived by OnChangeStop is
    // the one applied.
    if (m_fields.IsChanged(fieldStart)) {
        const MCTime time = ToScore(m_start);
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        edit->EditTime(wave, &time);
    } else if (m_fields.IsChanged(fieldStop)) {
        // A stop typed over clips of different lengths ends each there: each keeps its length.
        const MCTime stop = ToScore(m_stop);
        // A stop of 7 with a length of 3 gives a start of 4; a length longer than the stop clamps
        // the start to zero.
        const MCTime time = stop < *wave->GetDuration() ? MCTime::TimeZero() : stop - *wave->GetDuration();
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        edit->EditTime(wave, &time);
    }
}

void PCsqWave::RefreshClips()
{
    // Only fields the user has not changed are reset before the merge.
    m_fields.ResetUnchanged(fieldCount);
    MergeClips();
    m_editPath->setText(QString::fromStdString(m_strPath));
    m_labelFormat->setText(QString::fromStdString(m_strFormat));
    // Play is enabled only when every selected clip shares one path.
    m_buttonPlay->setEnabled(m_fields.Get(fieldPath) == stateCommon);
    if (m_fields.Get(fieldDuration) == stateCommon)
        m_editDuration->SetTimeValue(m_duration, true);
    // The time the typed one gives follows it again, from the clips' lengths as they are now.
    if (m_typedTime == fieldStart)
        OnChangeStart();
    else if (m_typedTime == fieldStop)
        OnChangeStop();
}

void PCsqWave::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the clips while the page holds a time not
    // yet applied: the file, its format and the length follow the clips, the typed time stays.
    if (hint == 500 && IsModified()) {
        RefreshClips();
        return;
    }
    // Apart from a refresh, only the two display hints matter, and only once the page is
    // initialized.
    if (!IsInitialized() || (hint != kHintClockDisplay && hint != kHintMusicalDisplay))
        return;
    // A time typed and not yet applied is held only by its edit: it goes along into the other
    // display.
    if (IsModified()) {
        // A blank edit keeps the held value, since it shows none of its own.
        if (!m_editStart->GetIndeterminate())
            m_start = m_editStart->GetTimeValue();
        if (!m_editStop->GetIndeterminate())
            m_stop = m_editStop->GetTimeValue();
    }
    m_nDisplayMode = hint == kHintClockDisplay ? 1 : 0;
    SetFormats();
    // The shown times, as they are in the other display.
    const MCTime start = ToScore(m_start);
    const MCTime stop = ToScore(m_stop);
    m_start = ToDisplay(start);
    m_stop = ToDisplay(stop);
    m_stop.SetMode(m_start.GetMode());
    // As in MergeClips, the musical duration comes from score times and the clock duration from
    // the displayed ones.
    m_duration = m_nDisplayMode == 0 ? stop - start : m_stop - m_start;
    m_duration.SetMode(m_start.GetMode());
    updateData(false);
}

void PCsqWave::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    exchange.text(IDC_PATH, m_strPath);
    // The format is a label rather than an edit, so on load it is filled by hand from m_strFormat.
    exchange.prepareControl(IDC_FORMAT);
    if (!exchange.saving())
        m_labelFormat->setText(QString::fromStdString(m_strFormat));
    DDX_MCTimeEdit(exchange, IDC_START, m_start);
    DDX_MCTimeEdit(exchange, IDC_DURATION, m_duration);
    DDX_MCTimeEdit(exchange, IDC_STOP, m_stop);
    // Only one file can play: the one every selected clip shares.
    if (!exchange.saving())
        m_buttonPlay->setEnabled(m_fields.Get(fieldPath) == stateCommon);
}

void PCsqWave::onNotice(int id, int code, QWidget*)
{
    // Only a time edit's change notice counts; the duration edit is read-only, so only start and
    // stop can send one.
    if (code != MCTimeEdit::kNotice)
        return;
    if (id == IDC_START)
        OnChangeStart();
    else if (id == IDC_STOP)
        OnChangeStop();
}

void PCsqWave::OnChangeStart()
{
    // The stop follows only from a length the clips share.
    if (m_editDuration->GetIndeterminate()) {
        m_editStop->SetIndeterminate(true);
        m_fields.Set(fieldStop, stateMixed);
    } else {
        MCTime start = m_editStart->GetTimeValue();
        // In musical display the typed start is normalized before the duration is added: a start
        // of 3 and a duration of 2 give a stop of 5.
        if (m_nDisplayMode == 0)
            start = ToScore(start);
        MCTime stop = start + m_duration;
        stop.SetMode(start.GetMode());
        m_editStop->SetIndeterminate(false);
        m_editStop->SetTimeValue(stop);
    }
    // Marking the start changed keeps it through MergeClips and makes UpdateEvent apply it.
    m_fields.Set(fieldStart, stateChanged);
    m_typedTime = fieldStart;
    SetModifiedFlag(true);
}

void PCsqWave::OnChangeStop()
{
    m_fields.Set(fieldStop, stateChanged);
    m_typedTime = fieldStop;
    // Over clips of different lengths each start is found from its own length on Apply.
    if (m_editDuration->GetIndeterminate()) {
        m_editStart->SetIndeterminate(true);
        m_fields.Set(fieldStart, stateMixed);
        SetModifiedFlag(true);
        return;
    }
    MCTime stop = m_editStop->GetTimeValue();
    if (m_nDisplayMode == 0)
        stop = ToScore(stop);
    // A stop of 1 with a duration of 2 would give a start of -1; the start is clamped to zero.
    MCTime start = stop - m_duration;
    if (start < MCTime::TimeZero())
        start = MCTime::TimeZero();
    start.SetMode(stop.GetMode());
    m_editStart->SetIndeterminate(false);
    m_editStart->SetTimeValue(start);
    m_start = start;
    // The derived start is marked changed, so Apply moves the clips by this start rather than
    // computing one from the stop.
    m_fields.Set(fieldStart, stateChanged);
    SetModifiedFlag(true);
}

void PCsqWave::OnPlay()
{
    // The tag and the button change only here, on the interface thread; the stop runs with
    // no lock held, since the player's end callback may be waiting to be heard.
    if (m_nPlayingTag != 0) {
        StopPlaying();
        return;
    }
    CWavegate* wavegate = CWavegate::GetWavegate();
    // The toggle may already have flipped, so the button is set back to idle when nothing can
    // play.
    if (!wavegate || m_fields.Get(fieldPath) != stateCommon) {
        m_buttonPlay->SetButtonState(0);
        return;
    }
    // Each play gets a new serial, which OnPlayEnd compares against to ignore an earlier play's
    // end.
    const int serial = ++m_nPlaySerial;
    auto* token = new PlayToken{m_link, serial};
    const int device = LoadIntPreference("Sequencer\\WaveAudio", "Default Output Device", 0);
    // The token is the callback's: it frees it when the play ends, also a play that failed.
    const int tag = wavegate->PlayWaveFile(m_strPath.c_str(), device, &PCsqWave::OnPlayDone,
                                           reinterpret_cast<uintptr_t>(token));
    m_nPlayingTag = tag;
    // A tag of 0 means the play did not start, so the button stays idle.
    m_buttonPlay->SetButtonState(tag != 0 ? 1 : 0);
}

void PCsqWave::StopPlaying()
{
    // The tag is cleared before stopping, so an end queued meanwhile finds no play and changes
    // nothing.
    const int tag = std::exchange(m_nPlayingTag, 0);
    if (m_buttonPlay)
        m_buttonPlay->SetButtonState(0);
    if (tag != 0)
        if (CWavegate* wavegate = CWavegate::GetWavegate())
            wavegate->StopPerformance(tag);
}

void PCsqWave::OnPlayDone(uintptr_t user, uintptr_t)
{
    // The token is freed on every path out of the callback.
    std::unique_ptr<PlayToken> token(reinterpret_cast<PlayToken*>(user));
    if (!token)
        return;
    auto* link = static_cast<PlayLink*>(token->link.get());
    // The page is read and the end queued under the lock, so the destructor cannot clear the page
    // between the check and the queueing.
    const std::lock_guard lock(link->lock);
    if (PCsqWave* page = link->page) {
        const int serial = token->serial;
        QMetaObject::invokeMethod(page, [page, serial] { page->OnPlayEnd(serial); }, Qt::QueuedConnection);
    }
}

void PCsqWave::OnPlayEnd(int serial)
{
    // An end of an earlier play (stopped, then played again) leaves the new one alone.
    if (serial != m_nPlaySerial || m_nPlayingTag == 0)
        return;
    m_nPlayingTag = 0;
    m_buttonPlay->SetButtonState(0);
}
