/*
 * Lays the mixer strips side by side in the viewport and scrolls them sideways by a pixel position
 * kept here, mapped to and from a scroll bar of 0 to kScrollMax. SetTrackCount sets the strip
 * count and extent, and a zero-interval timer makes strips past the first batch through MakeSlice.
 * ScrollTo clamps the position and moves every strip, while UpdateScrollRange and OnHScroll keep
 * the bar in step. OnTrackUpdate routes sequencer track states to strips by track number.
 */
#include "mixer/views/CTrackList.h"

#include "mixer/views/CTrackStrip.h"

#include "interface/document/MCOpusDoc.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/states/SCSelection.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/states/SCTrack.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Both values are fractions of the extent scaled to kScrollMax: an extent of 1000 with a client of
// 250 gives a page of round(8191.75) = 8192, and x = 500 gives lround(16383.5) = 16384. A client
// wider than the extent gives kScrollMax + 1.
CTrackList::ScrollInfo CTrackList::ScrollInfoFor(int x, int extentWidth, int clientWidth)
{
    ScrollInfo info;
    if (extentWidth <= 0)
        return info;
    const double page = std::round(double(clientWidth) / double(extentWidth) * kScrollMax);
    info.page = page > kScrollMax ? kScrollMax + 1 : int(page);
    info.position = int(std::lround(double(x) / double(extentWidth) * kScrollMax));
    return info;
}

// The inverse of ScrollInfoFor's position: thumb 16384 over an extent of 1000 gives
// lround(500.015) = 500.
int CTrackList::ThumbToX(int position, int extentWidth)
{
    return int(std::lround(double(extentWidth) * double(position) / double(kScrollMax)));
}

// Records the track of the strip whose subtree holds the focus widget, and that control's item id.
// With no focus, or focus outside every strip, m_item stays 0.
CTrackList::KeepFocus::KeepFocus(CTrackList& list) : m_list(list)
{
    const QWidget* focus = list.window()->focusWidget();
    if (!focus)
        return;
    for (const CTrackStrip* strip : list.m_strips) {
        if (strip->isAncestorOf(focus)) {
            m_track = plat::RefPtr<ECBase>(strip->GetTrack());
            m_item = plat::ui::itemId(focus);
            return;
        }
    }
}

// Strips may now be bound to other tracks, so the strip is found by its track, not its index. If
// no strip has that track, or none has a control with the item id, the list takes the focus.
CTrackList::KeepFocus::~KeepFocus()
{
    if (m_item == 0)
        return;
    for (CTrackStrip* strip : m_list.m_strips) {
        if (m_track && strip->GetTrack() == m_track.get()) {
            if (QWidget* control = plat::ui::itemWidget(strip, m_item)) {
                control->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    m_list.setFocus(Qt::OtherFocusReason);
}

CTrackList::CTrackList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, 0);
    bar->setEnabled(false);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { OnHScroll(action); });
    // A zero interval fires once per turn of the event loop, so other events run between slices.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { MakeSlice(); });
}

CTrackList::~CTrackList() = default;

CTrackStrip* CTrackList::GetStrip(int index) const
{
    return index >= 0 && index < GetStripCount() ? m_strips[size_t(index)] : nullptr;
}

CTrackStrip* CTrackList::StripOfTrack(int track) const
{
    // Tracks count from 1: track 1 is strip 0, and track 0 gives null.
    return GetStrip(track - 1);
}

int CTrackList::ClientWidth() const
{
    return viewport()->width();
}

void CTrackList::SetTrackCount(int n)
{
    n = std::max(0, n);
    ScrollTo(0, 0);
    m_trackCount = n;
    // For n = 100 from none, 32 strips are made here and the timer brings the count to 48, 64, 80,
    // 96 and then 100. Shrinking from 40 to 10 makes none, and the loop deletes 30 from the end.
    MakeStrips(std::min(n, std::max(GetStripCount(), kStripsAtOnce)));
    while (GetStripCount() > n) {
        delete m_strips.back();
        m_strips.pop_back();
    }
    const QSize size = CTrackStrip::GetStripSize();
    // The extent covers all n strips even while some are still unmade.
    m_extent = QSize(size.width() * n, size.height());
    m_lineStep = size.width();
    m_pageStep = kPageStrips * size.width();
    PlaceStrips();
    // A shrink also stops slices left over from an earlier, larger count.
    if (StripsPending())
        m_slices.start();
    else
        m_slices.stop();
}

void CTrackList::MakeStrips(int count)
{
    while (GetStripCount() < count) {
        auto* strip = new CTrackStrip(this, m_stripMode, viewport());
        strip->show();
        m_strips.push_back(strip);
    }
}

void CTrackList::MakeSlice()
{
    const int first = GetStripCount();
    MakeStrips(std::min(m_trackCount, first + kStripsPerSlice));
    const int width = CTrackStrip::GetStripSize().width();
    for (int i = first; i < GetStripCount(); ++i)
        m_strips[size_t(i)]->move(i * width - m_position.x(), -m_position.y());
    if (!StripsPending())
        m_slices.stop();
    if (m_stripsMade && GetStripCount() > first)
        m_stripsMade(first, GetStripCount() - first);
}

void CTrackList::RemoveAllStrips()
{
    // The timer stops first so that no slice remakes strips. The zero extent then leaves the bar
    // disabled.
    m_slices.stop();
    m_trackCount = 0;
    for (CTrackStrip* strip : m_strips)
        delete strip;
    m_strips.clear();
    m_position = QPoint();
    m_extent = QSize();
    UpdateScrollRange();
}

void CTrackList::PlaceStrips()
{
    const QSize size = CTrackStrip::GetStripSize();
    for (int i = 0; i < GetStripCount(); ++i)
        m_strips[size_t(i)]->move(i * size.width() - m_position.x(), -m_position.y());
}

void CTrackList::UpdateSelection(MCOpusDoc* doc)
{
    std::vector<ECBase*> staves;
    if (doc) {
        for (ECBase* element : doc->GetSelection()) {
            if (element && element->GetEventId() == EventId::Staff)
                staves.push_back(element);
        }
    }
    for (CTrackStrip* strip : m_strips) {
        const ECBase* track = strip->GetTrack();
        strip->SetSelected(track && std::find(staves.begin(), staves.end(), track) != staves.end());
    }
}

void CTrackList::UpdateScrollRange()
{
    QScrollBar* bar = horizontalScrollBar();
    // While set, OnHScroll ignores bar actions, so the values set below are not taken for user
    // scrolling.
    m_settingBar = true;
    if (m_extent.width() <= 0) {
        // Nothing to scroll: the bar stays, disabled.
        bar->setRange(0, 0);
        bar->setPageStep(kScrollMax + 1);
        bar->setEnabled(false);
        m_settingBar = false;
        return;
    }
    const ScrollInfo info = ScrollInfoFor(m_position.x(), m_extent.width(), ClientWidth());
    bar->setPageStep(std::max(1, info.page));
    // The range ends at kScrollMax - page + 1, so value plus page reaches kScrollMax + 1. A page
    // of 8192 gives 0 to 24576.
    bar->setRange(0, std::max(0, kScrollMax - info.page + 1));
    bar->setValue(info.position);
    // A page above kScrollMax means the whole width shows.
    bar->setEnabled(info.page <= kScrollMax);
    m_settingBar = false;
    // A wider client can leave empty space past the last strip: with an extent of 1000, a client
    // of 400 and x = 700, the position moves back to 600.
    if (m_position.x() > m_extent.width() - ClientWidth())
        ScrollTo(m_extent.width() - ClientWidth(), m_position.y());
}

void CTrackList::ScrollTo(int x, int y)
{
    // Narrower strips make the upper bound negative, and x becomes 0. y is not clamped.
    x = std::max(0, std::min(x, m_extent.width() - ClientWidth()));
    if (x == m_position.x() && y == m_position.y())
        return;
    m_position = QPoint(x, y);
    PlaceStrips();
}

void CTrackList::OnHScroll(int action)
{
    if (m_settingBar)
        return;
    int x = m_position.x();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: x -= m_lineStep; break;
    case QAbstractSlider::SliderSingleStepAdd: x += m_lineStep; break;
    case QAbstractSlider::SliderPageStepSub: x -= m_pageStep; break;
    case QAbstractSlider::SliderPageStepAdd: x += m_pageStep; break;
    case QAbstractSlider::SliderToMinimum: x = 0; break;
    case QAbstractSlider::SliderToMaximum: x = m_extent.width(); break;
    case QAbstractSlider::SliderMove: x = ThumbToX(horizontalScrollBar()->sliderPosition(), m_extent.width()); break;
    default: return;
    }
    ScrollTo(x, m_position.y());
    // The bar follows the clamped position, so a step past either end leaves the thumb at that
    // end.
    const ScrollInfo info = ScrollInfoFor(m_position.x(), m_extent.width(), ClientWidth());
    horizontalScrollBar()->setSliderPosition(info.position);
    UpdateScrollRange();
}

void CTrackList::scrollContentsBy(int, int)
{
    // The strips follow the scroll position kept here, not the bar's own value.
}

void CTrackList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The client width sets the page, so a resize recomputes the range and may pull the position
    // back.
    UpdateScrollRange();
}

void CTrackList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A left press that reaches the list clears the active performance's selection, if there
        // is one.
        if (ECPerformance* performance = ECPerformance::GetActivePerformance())
            (new SCSelection(SCSelection::kClear))->Apply(performance);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CTrackList::OnTrackUpdate(long code, SCTrack* state)
{
    if (!state || state->GetTrackType() != 1)
        return;
    CTrackStrip* strip = StripOfTrack(state->GetTrack());
    switch (code) {
    case SCTrack::codeMute:
        if (strip)
            strip->SetMute(state->GetValue());
        break;
    case SCTrack::codeSolo:
        if (strip)
            strip->SetSolo(state->GetValue());
        break;
    case SCTrack::codeRecordArm:
        // Every strip's mode is rewritten: the named strip takes the value and all others 0, so at
        // most one strip keeps a nonzero mode.
        for (CTrackStrip* each : m_strips)
            each->SetMode(each == strip ? state->GetValue() : 0);
        break;
    case SCTrack::codeActive:
        // The lists may name tracks the mixer has no strip for: those are passed over.
        for (const int track : state->GetOffList())
            if (CTrackStrip* listed = StripOfTrack(track))
                listed->SetActive(0);
        // The on list is applied after the off list, so a track named in both ends up active.
        for (const int track : state->GetOnList())
            if (CTrackStrip* listed = StripOfTrack(track))
                listed->SetActive(1);
        break;
    // Uses the same off-then-on order as codeActive, setting the listed strips' mode to 0 or 1.
    case 3404:
        for (const int track : state->GetOffList())
            if (CTrackStrip* listed = StripOfTrack(track))
                listed->SetMode(0);
        for (const int track : state->GetOnList())
            if (CTrackStrip* listed = StripOfTrack(track))
                listed->SetMode(1);
        break;
    // Only marks listed strips muted; strips not listed keep their state.
    case SCTrack::codeMuteList:
        for (const int track : state->GetMuteList())
            if (CTrackStrip* listed = StripOfTrack(track))
                listed->SetMute(1);
        break;
    case SCTrack::codeGain:
        if (strip)
            strip->SetVolume(state->GetValue());
        break;
    case SCTrack::codePan:
        if (strip)
            strip->SetPan(state->GetValue());
        break;
    case SCTrack::codeChorus:
        if (strip)
            strip->SetChorus(state->GetValue());
        break;
    case SCTrack::codeReverb:
        if (strip)
            strip->SetReverb(state->GetValue());
        break;
    case SCTrack::codeModulation:
        if (strip)
            strip->SetModulation(state->GetValue());
        break;
    default:
        break;
    }
}
