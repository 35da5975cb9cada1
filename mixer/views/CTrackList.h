#pragma once

#include "mixer/MixerExport.h"

#include "platform/core/RefPtr.h"

#include <QAbstractScrollArea>
#include <QSize>
#include <QTimer>

#include <functional>
#include <vector>

class CTrackStrip;
class ECBase;
class MCOpusDoc;
class SCTrack;

// The window of the mixer that holds the strips side by side, strip n - 1 for track n, and
// scrolls them sideways. Its scroll bar counts 0 to 32767 over the whole width of the strips;
// it stays visible, and is disabled while everything shows. It passes the track states that
// come back from the sequence to the strips of their tracks; a click beside the strips clears
// the selection. A piece of many tracks has its first strips made at once and the others a few
// at a time from the event loop, so that the window answers the user meanwhile; each strip made
// later is handed to the strips-made handler to be bound to its track.
class MIXER_API CTrackList : public QAbstractScrollArea {
public:
    static constexpr int kScrollMax = 32767;
    static constexpr int kPageStrips = 5;
    // Strips SetTrackCount makes at once (more than a screen shows), and then in each turn of
    // the event loop.
    static constexpr int kStripsAtOnce = 32;
    static constexpr int kStripsPerSlice = 16;

    // While it lives the strips may be bound to other tracks (staves added, removed or
    // ordered). When it goes, the control of a strip that had the keyboard focus has it again on
    // the strip of the same track; with that track gone the list takes it, so no key turns
    // another track's control unseen.
    class MIXER_API KeepFocus {
    public:
        explicit KeepFocus(CTrackList& list);
        ~KeepFocus();
        KeepFocus(const KeepFocus&) = delete;
        KeepFocus& operator=(const KeepFocus&) = delete;

    private:
        CTrackList& m_list;
        plat::RefPtr<ECBase> m_track;
        // The item id of the focused control; 0 when no strip had the focus.
        int m_item = 0;
    };

    // The bar's page and position for a scroll position x over the strips' width, with the
    // given client width.
    struct ScrollInfo {
        int page = 0;
        int position = 0;
    };
    static ScrollInfo ScrollInfoFor(int x, int extentWidth, int clientWidth);
    // The scroll position of a thumb position; 0 when the range is empty.
    static int ThumbToX(int position, int extentWidth);

    explicit CTrackList(QWidget* parent = nullptr);
    ~CTrackList() override;

    // The layout mode (0 mini, 1 normal, 2 full) of the strips made from now on; the mixer
    // sets its own.
    void SetStripMode(int mode) { m_stripMode = mode; }
    int GetStripMode() const { return m_stripMode; }
    // Scrolls to the origin, then appends strips of the layout mode, or destroys them from the
    // end, until there are n, and places them. The extent is that of n strips at once; beyond
    // kStripsAtOnce the strips are made in slices later.
    void SetTrackCount(int n);
    void RemoveAllStrips();
    // The strips made so far.
    int GetStripCount() const { return int(m_strips.size()); }
    // Whether strips of the track count are still to be made.
    bool StripsPending() const { return GetStripCount() < m_trackCount; }
    // Hears the strips made in a slice (the index of the first and their count), once placed.
    void SetStripsMadeHandler(std::function<void(int first, int count)> handler) { m_stripsMade = std::move(handler); }
    // The strip of index (track - 1), or null.
    CTrackStrip* GetStrip(int index) const;
    const std::vector<CTrackStrip*>& Strips() const { return m_strips; }

    // Each strip is selected exactly when its track is a staff of the document's selection.
    void UpdateSelection(MCOpusDoc* doc);
    void UpdateScrollRange();
    // Scrolls so that x of the strips is at the left edge, held to what can scroll.
    void ScrollTo(int x, int y);
    QPoint GetScrollPosition() const { return m_position; }
    QSize GetExtent() const { return m_extent; }
    int GetLineStep() const { return m_lineStep; }
    int GetPageStep() const { return m_pageStep; }

    // A track state (3400 to 3411) of a staff, shown on the strips it names.
    void OnTrackUpdate(long code, SCTrack* state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A scroll bar action: lines and pages of strips, the ends, the thumb.
    void OnHScroll(int action);
    void PlaceStrips();
    // Appends strips of the layout mode until there are count.
    void MakeStrips(int count);
    // One slice of the strips still to be made.
    void MakeSlice();
    int ClientWidth() const;
    // The strip of a track number, or null when it is none of the list's.
    CTrackStrip* StripOfTrack(int track) const;

    std::vector<CTrackStrip*> m_strips;
    // The strips there are to be; the timer makes the missing ones slice by slice.
    int m_trackCount = 0;
    QTimer m_slices;
    std::function<void(int, int)> m_stripsMade;
    QPoint m_position;
    QSize m_extent;
    int m_lineStep = 0;
    int m_pageStep = 0;
    int m_stripMode = 1;
    bool m_settingBar = false;
};
