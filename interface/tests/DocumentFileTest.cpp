/*
 * Tests how the document reads, writes and guards its files, and how its selection follows edits.
 * The tests cover several areas: header records and their version-dependent fields, password
 * prompts, native saves as a compound file with one "Contents" stream, the order in which readers
 * are tried on open, refusal of truncated or damaged files, failed saves that leave the old file
 * as it was, MIDI documents becoming native, backups, freeing of closed performances, and paste
 * and round-trip checks. Each test builds a piece with FillPiece from the DocumentTest fixture,
 * works on paths from File(...) and reads shown messages back from m_prompts. The hooks set
 * through static setters (password, MIDI formats, write probe, save dialog) are process-wide, so
 * tests that set one put back the previous one or clear it before they end.
 */
#include "DocumentTestSupport.h"

#include "interface/document/DocumentStrings.h"
#include "interface/document/MCOpusHeader.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/CCAddMeter.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/commands/MCCommandMgr.h"
#include "platform/core/MessageLoop.h"
#include "notabase/layers/LCBase.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/model/EventTypes.h"
#include "notabase/score/ECMeasure.h"
#include "notabase/states/SCSelection.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Strings.h"
#include "notabase/model/ECControlChange.h"
#include "notabase/model/ECControllerEnv.h"
#include "notabase/model/ECNRPNEnv.h"
#include "notabase/model/ECNRPNPoint.h"
#include "notabase/model/ECPolyPressure.h"
#include "notabase/model/ECPolyPressureEnv.h"
#include "sequencer/data/DCsqBase.h"
#include "sequencer/data/DCsqNote.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "sequencer/data/DCsqFlowControl.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace {

using namespace documenttest;
using Answer = plat::UserPrompt::Answer;

// Opens path as a storage and returns only its "Contents" stream, so byte comparisons look at the
// document's own data and not at the compound file around it.
std::vector<uint8_t> contentsOf(const std::string& path)
{
    return plat::Storage::open(path)->readStream("Contents");
}

// Builds the message for id as the document shows it, with the application name formatted in;
// expected prompt texts are made with this so they follow the string table.
std::string text(uint32_t id)
{
    return plat::format(DocumentStrings::text(id).c_str(), DocumentStrings::applicationName().c_str());
}

// Header records as table rows: what is set, and what a reader gets back.
struct HeaderCase {
    // Shown through SCOPED_TRACE so a failing row can be told apart.
    const char* name;
    // When not empty, these raw bytes are put in the stream as they are and the version field is
    // ignored.
    std::vector<uint8_t> bytes;   // empty: written from the fields below
    // Version given to the generated record; it decides which fields Serialize writes.
    int version;
    // Expected GetFormat() after loading; -1 for inputs that are not a header at all.
    int expectFormat;
    int expectVersion;
    // Whether the password, user id, protection time, level and print count set on the generated
    // record come back.
    bool expectProtection;
};

// Each row is loaded into a fresh MCOpusHeader. For example, version 2 gets level 0, empty
// strings, time 0 and print count -1, while versions 3 and 4 get back everything set. A foreign
// magic or a two-byte file reads as format and version -1. A version field of four 0xFF bytes
// reads as INT_MAX, so it counts as newer than any version.
TEST(DocumentHeaderTest, RecordsReadBackAsTheirVersionSays)
{
    const std::vector<HeaderCase> cases = {
        {"current", {}, 4, 0, 4, true},
        {"version 3 has the protection fields", {}, 3, 0, 3, true},
        {"version 2 has none", {}, 2, 0, 2, false},
        {"an old OPUS header is version 0", {'O', 'P', 'U', 'S'}, 0, 0, 0, false},
        {"a short file reads as spaces", {'K', 'V'}, 0, -1, -1, false},
        {"a foreign magic", {'R', 'I', 'F', 'F', 1, 2, 3, 4}, 0, -1, -1, false},
        {"a version beyond an int is newer than any", {'K', 'V', 'D', 'F', 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, INT_MAX, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::MemoryStream stream;
        if (c.bytes.empty()) {
            // Every field is set even for old versions, so the expectations show that the version
            // alone decides what is written.
            MCOpusHeader header;
            header.SetVersion(c.version);
            header.SetPassword("creator");
            header.SetUserID("user");
            header.SetProtectionTime(1234567);
            header.SetProtectionLevel(MCOpusHeader::protectEdit | MCOpusHeader::protectCopy);
            header.SetPrintCount(7);
            plat::Archive out(stream, plat::Archive::Mode::store);
            header.Serialize(out);
        } else {
            stream.write(c.bytes.data(), c.bytes.size());
        }
        // Taken before loading, so the position check below can show that loading used exactly the
        // bytes that storing wrote.
        const size_t size = stream.bytes().size();
        plat::Archive in(stream, plat::Archive::Mode::load);
        MCOpusHeader read;
        read.Serialize(in);
        EXPECT_EQ(read.GetFormat(), c.expectFormat);
        EXPECT_EQ(read.GetVersion(), c.expectVersion);
        // 10 is the level that the protectEdit | protectCopy set on the generated record reads
        // back as.
        EXPECT_EQ(read.GetProtectionLevel(), c.expectProtection ? 10 : 0);
        EXPECT_EQ(read.GetPassword(), c.expectProtection ? "creator" : "");
        EXPECT_EQ(read.GetUserID(), c.expectProtection ? "user" : "");
        EXPECT_EQ(read.GetProtectionTime(), c.expectProtection ? 1234567 : 0);
        // A record without protection fields reports -1 prints, not 0.
        EXPECT_EQ(read.GetPrintCount(), c.expectProtection ? 7 : -1);
        // Only generated records have a length known in advance to compare with.
        if (c.bytes.empty()) {
            EXPECT_EQ(stream.position(), size) << "the whole record is read, nothing more";
        }
    }
}

// The hook stands in for the password dialog. It records "prompt|expected password" and answers 1
// or 0 depending on give. The setter returns the previous hook, which is put back at the end.
TEST(DocumentHeaderTest, ProtectedOperationsAskForTheRightPassword)
{
    MCOpusHeader header;
    std::vector<std::string> asked;
    bool give = true;
    const auto previous = MCOpusHeader::SetPasswordHook([&](const std::string& prompt, const std::string& expected) {
        asked.push_back(prompt + "|" + expected);
        return give ? 1 : 0;
    });
    // A new header has no protection level, so opening passes without a question.
    EXPECT_EQ(header.IsProtected(), 0);
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectOpen), 1);
    header.SetProtectionLevel(MCOpusHeader::protectOpen | MCOpusHeader::protectPrint);
    // An empty user id lets everything through without a question.
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectOpen), 1);
    EXPECT_TRUE(asked.empty());
    header.SetUserID("secret");
    header.SetPassword("maker");
    // Edit is not among the levels set (open and print), so it passes without asking.
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectEdit), 1);  // not protected
    // 16 is not one of the protection flags used here, so it is let through too.
    EXPECT_EQ(header.VerifyOperation(16), 1);                          // no such operation
    EXPECT_TRUE(asked.empty());
    // Print is protected and give is true: this is the first recorded question, asked with the
    // user id as the expected password.
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectPrint), 1);
    give = false;
    // With give false the open check fails. VerifyCreator then asks with the password field
    // ("maker") as the expected value, which makes three questions in all.
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectOpen), 0);
    EXPECT_EQ(header.VerifyCreator(), 0);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "This document is protected.  In order to print this document you must enter a valid "
                        "password.|secret");
    EXPECT_EQ(asked[2], "You must enter the creator password to continue.|maker");
    // After the old hook is back, the check below runs with whatever hook was there before this
    // test.
    MCOpusHeader::SetPasswordHook(previous);
    // With no one to ask, a protected operation does not proceed.
    EXPECT_EQ(header.VerifyOperation(MCOpusHeader::protectOpen), 0);
}

// Fixture with two helpers for native files and for walking the sequence's data list.
class DocumentFileTest : public DocumentTest {
protected:
    // Saves a piece natively at path.
    void SavePiece(const std::string& path, int staves = 2, int quarters = 8)
    {
        // A document of its own, so the caller's document is left alone.
        MCOpusDoc doc;
        FillPiece(doc, staves, quarters);
        // The header format picks the writer, so a native save needs it set first.
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        // An ASSERT in a void helper returns only from the helper, so the calling test continues
        // after a failed save.
        ASSERT_EQ(doc.DoSave(path, 1), 1);
    }
    // The notes of a document's data list, walked with a bound so a cycle cannot hang the test.
    static int ListLength(MCOpusDoc& doc)
    {
        // The walk stops at 100000 nodes. A list that loops therefore returns that bound instead
        // of hanging, which is why callers compare against it.
        int n = 0;
        for (DCsqBase* data = doc.GetSequence()->GetHead(); data && n < 100000; data = data->GetNext())
            ++n;
        return n;
    }
};

TEST_F(DocumentFileTest, ASavedDocumentIsACompoundFileWithOnlyContentsAndReadsBackTheSame)
{
    const std::string path = File("song.kvd");
    MCOpusDoc doc;
    FillPiece(doc, 3, 8);
    CSequence& sequence = *doc.GetSequence();
    // Each of these sequence settings is checked again after the reload below.
    sequence.SetUserSpeed(1.5f);
    sequence.SetNumLeadInMeasures(3);
    sequence.SetPlayRegion(MCTime(2.0f), MCTime(6.0f));
    sequence.SetRecordRegion(MCTime(1.0f), MCTime(3.0f));
    sequence.EnableLoopRegion(1);
    sequence.EnableRecordRegion(1);
    // The loop marks at the play region's bounds are stored with the sequence.
    sequence.SetLoopPoints(0);
    ASSERT_NE(sequence.GetLoopStartData(), nullptr);
    ASSERT_NE(sequence.GetLoopEndData(), nullptr);
    // A sequence built in memory reports 0 here; the same call on the loaded copy must report 1.
    EXPECT_EQ(sequence.LoadedFromFile(), 0);
    LCBase input, output;
    // A priority of 3 and a disabled output mark each filter, so each can be recognised when it
    // comes back from the file.
    input.SetPriority(3);
    output.SetEnabled(0);
    sequence.AddInputFilter(&input);
    sequence.AddOutputFilter(&output);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_EQ(doc.DoSave(path, 1), 1);
    // The filters are locals declared after doc and destroyed before it, so they are taken out of
    // the sequence right after the save.
    sequence.RemoveInputFilter(&input);
    sequence.RemoveOutputFilter(&output);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.IsModified(), 0);

    // The document lets go of its root storage before the file is opened again on its own below.
    doc.ReleaseRootStorage();
    {
        auto check = plat::Storage::open(path);
        EXPECT_EQ(check->kind(), plat::Storage::Kind::compound);
        EXPECT_EQ(check->streamNames(), std::vector<std::string>{"Contents"});
    }
    // An outside reader of compound files is used only when python3 can import olefile; otherwise
    // this check is skipped. The listing "[['Contents']]" means a single stream at the root and no
    // sub-storages.
    if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0) {
        const std::string listing = File("listing");
        const std::string command = "/usr/bin/python3 -c \"import olefile,sys; "
                                    "print(olefile.OleFileIO(sys.argv[1]).listdir(streams=True, storages=True))\" "
                                    + path + " > " + listing;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<uint8_t> printed = readFile(listing);
        EXPECT_EQ(std::string(printed.begin(), printed.end()), "[['Contents']]\n");
    }

    // Kept to compare with a second save of the loaded copy at the end.
    const std::vector<uint8_t> first = contentsOf(path);
    MCOpusDoc again;
    // On failure, the first message shown is printed with the assertion to say why the open was
    // refused.
    ASSERT_EQ(again.OnOpenDocument(path), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_EQ(again.GetSequence()->GetUserSpeed(), 1.5f);
    EXPECT_EQ(again.GetSequence()->GetNumLeadInMeasures(), 3);
    EXPECT_EQ(again.GetSequence()->RecordRegionEnabled(), 1);
    EXPECT_EQ(again.GetSequence()->LoopRegionEnabled(), 1);
    EXPECT_EQ(again.GetSequence()->LoadedFromFile(), 1);
    // The loop marks come back as the data of the loaded piece's own marks, at the bounds.
    for (auto [data, at] : {std::pair{again.GetSequence()->GetLoopStartData(), 2.0f},
                            std::pair{again.GetSequence()->GetLoopEndData(), 6.0f}}) {
        ASSERT_NE(data, nullptr);
        // A stored loop point must come back tied to a real element: the element's first data slot
        // is that same data. The element is a FlowControl element at the bound and sits on the
        // conductor staff.
        ECBase* mark = data->GetOwner();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetData(0, 0), static_cast<DCBase*>(data));
        EXPECT_EQ(mark->GetEventId(), EventId::FlowControl);
        EXPECT_EQ(*mark->GetTime(), MCTime(at));
        ASSERT_NE(mark->GetParents(), nullptr);
        EXPECT_EQ(mark->GetParents()->GetHead(), again.GetBaseEvent()->GetConductor()->GetConductorStaff());
    }
    MCTime start, end;
    again.GetSequence()->GetPlayRegion(start, end);
    EXPECT_EQ(start, MCTime(2.0f));
    EXPECT_EQ(end, MCTime(6.0f));
    std::vector<LCBase*> filters;
    // The flags select the lists to return; the test expects the input filter first (priority 3)
    // and the output filter second (disabled).
    again.GetSequence()->GetFilterList(filters, 0x4 | 0x8);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]->GetPriority(), 3);
    EXPECT_EQ(filters[1]->IsEnabled(), 0);
    EXPECT_EQ(ListLength(again), ListLength(doc));
    // The lower bound 24 equals the 3 staves times 8 quarters given to FillPiece.
    EXPECT_GE(ListLength(again), 24);

    // Stored again, it gives the same bytes.
    const std::string second = File("again.kvd");
    // Storing the loaded document must give byte-identical contents, so nothing is lost or
    // reordered between load and store.
    ASSERT_EQ(again.DoSave(second, 1), 1);
    again.ReleaseRootStorage();
    EXPECT_EQ(contentsOf(second), first);
}

TEST_F(DocumentFileTest, ADataListThatLoopsIsRefusedAndOneThatMissesNodesIsRebuilt)
{
    // Two nodes that point at each other, as a damaged file might have them: refused with the
    // message of a file that cannot be opened, never walked for ever.
    const std::string loop = File("loop.kvd");
    {
        MCOpusDoc doc;
        FillPiece(doc, 1, 4);
        // The first two nodes of the data list are made to point at each other, so a plain walk of
        // the saved list would never end.
        DCsqBase* head = doc.GetSequence()->GetHead();
        ASSERT_NE(head, nullptr);
        DCsqBase* next = head->GetNext();
        ASSERT_NE(next, nullptr);
        next->SetNext(head);
        head->SetPrev(next);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(loop, 1), 1);
        // Called on the damaged list in memory after it has been saved.
        doc.GetSequence()->CheckDataIntegrity();
    }
    {
        // Only messages from this open are compared below.
        m_prompts.Clear();
        MCOpusDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(loop), 0);
        // A refused open leaves the document without a performance.
        EXPECT_EQ(doc.GetBaseEvent(), nullptr);
        // The file named, and why.
        EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{text(uint32_t(DocumentStrings::cannotOpen)) + "\n\n" +
                                                              loop + "\nThe file is damaged."});
    }

    // A list that is one sound chain but lacks a note's data: the load builds it afresh, so
    // the note plays.
    const std::string gap = File("gap.kvd");
    int whole = 0;
    {
        MCOpusDoc doc;
        FillPiece(doc, 2, 4);
        whole = ListLength(doc);
        // The third node of the list is taken out, so the saved list is one node short of what the
        // piece's notes need.
        DCsqBase* middle = doc.GetSequence()->GetHead()->GetNext()->GetNext();
        doc.GetSequence()->RemoveData(middle);
        ASSERT_EQ(ListLength(doc), whole - 1);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(gap, 1), 1);
    }
    MCOpusDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(gap), 1);
    // The loaded list has the full count again because the loader rebuilt it from the piece.
    EXPECT_EQ(ListLength(doc), whole);
}

// A damaged file can hold bytes no element may hold: a note of key 230 and velocity 178, key
// pressure on key 230, controller 200, parameter 200/130. They come back held to the 7 bits
// each has, so nothing that counts with them (as an index of 128 keys, say) goes past its end.
TEST_F(DocumentFileTest, BytesNoElementMayHoldAreHeldToTheirRangeOnLoad)
{
    const std::string path = File("damaged.kvd");
    {
        MCOpusDoc doc;
        FillPiece(doc, 1, 4);
        // Staff track 1 is the only staff, since FillPiece is given one staff here.
        ECBase* staff = doc.GetBaseEvent()->GetConductor()->GetTrack(ECConductor::staffTrack, 1, 0);
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(staff);
        // The first note found; its sequencer data sits in the element's first data slot.
        auto* note = plat::dynamicDowncast<DCsqNote>(find.GetEvents().GetHead()->GetData(0, 0));
        ASSERT_NE(note, nullptr);
        // The note-on and note-off messages carry the out-of-range key and velocity bytes named in
        // the comment above the test.
        note->SetNoteOnData(FCMidi(0x00B2E690u));
        note->SetNoteOffData(FCMidi(0x00B2E680u));
        // The staff's envelope manager is reached through its DCsqStaff data in slot 1. The three
        // elements below are added to its pressure, controller and NRPN envelopes, each with a
        // value above 127.
        CMidiEnvelopeMgr* manager = plat::dynamicDowncast<DCsqStaff>(staff->GetData(0, 1))->GetMidiEnvelopeMgr(0, 1);
        auto* pressure = new ECPolyPressure(60);
        pressure->SetKey(230);
        manager->GetPolyPressureEnv(60, 1)->AddChild(pressure, 1);
        auto* controller = new ECControlChange(200);
        manager->GetControllerEnv(7, 1)->AddChild(controller, 1);
        auto* parameter = new ECNRPNPoint(1, 2);
        parameter->SetNRPNValue(200, 130);
        manager->GetNRPNEnv(1, 2, 1)->AddChild(parameter, 1);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(path, 1), 1);
    }
    MCOpusDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    ACFindEvents find;
    // Every element found is sorted by type below, so one search covers notes and envelope points.
    find.ClipEvtType(-1);
    find.Apply(doc.GetBaseEvent());
    int seen = 0;
    for (ECBase* element : find.GetEvents()) {
        if (auto* note = plat::dynamicDowncast<DCsqNote>(element->GetData(0, 0))) {
            for (const FCMidi& message : {note->GetNoteOnData(), note->GetNoteOffData()}) {
                EXPECT_LE(message.GetDataByte1(), 127);
                EXPECT_LE(message.GetDataByte2(), 127);
                // Only a data byte of 127 counts, which here is the clamped key of the damaged
                // note, once for note-on and once for note-off.
                seen += message.GetDataByte1() == 127 ? 1 : 0;
            }
        } else if (auto* pressure = plat::dynamicDowncast<ECPolyPressure>(element)) {
            EXPECT_EQ(pressure->GetKey(), 127);
            ++seen;
        } else if (auto* parameter = plat::dynamicDowncast<ECNRPNPoint>(element)) {
            unsigned char msb = 0;
            unsigned char lsb = 0;
            parameter->GetNRPNValue(msb, lsb);
            EXPECT_EQ(msb, 127);
            EXPECT_EQ(lsb, 127);
            ++seen;
        } else if (auto* change = plat::dynamicDowncast<ECControlChange>(element); change && element->GetEventId() == EventId::ControlChange) {
            EXPECT_EQ(change->GetControllerNum(), 127);
            ++seen;
        }
    }
    // 5 is two messages of the note plus one each for pressure, controller and parameter.
    EXPECT_EQ(seen, 5) << "the held note's on and off, the pressure, the controller and the parameter";
}

TEST_F(DocumentFileTest, OpenChecksTheHeader)
{
    const std::string path = File("song.kvd");
    SavePiece(path);
    const std::vector<uint8_t> contents = contentsOf(path);
    struct Case {
        const char* name;
        uint32_t version;
        const char* magic;
        // Non-zero rows rewrite the header with a user id, so a password is needed for the guarded
        // operation.
        int protection;  // protection level with a user id the user does not know
        // Expected OnOpenDocument result; messages lists the string ids expected, in order.
        int opens;
        std::vector<uint32_t> messages;
    };
    const std::vector<Case> cases = {
        {"older version: a notice", 3, "KVDF", 0, 1, {DocumentStrings::olderVersion}},
        {"newer version", 5, "KVDF", 0, 0, {DocumentStrings::newerVersion}},
        {"unknown magic", 4, "ABCD", 0, 0, {DocumentStrings::cannotOpen, DocumentStrings::notADocument}},
        {"open permission refused", 4, "KVDF", MCOpusHeader::protectOpen, 0,
         {DocumentStrings::cannotOpen, DocumentStrings::protectedFile}},
        {"other protections do not guard opening", 4, "KVDF", MCOpusHeader::protectEdit, 1, {}},
    };
    // Every password question is answered with a refusal, so protected rows cannot get past the
    // check.
    const auto previous = MCOpusHeader::SetPasswordHook([](const std::string&, const std::string&) { return 0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> changed = contents;
        // The header starts with four magic bytes and then the version, written here in host byte
        // order over the saved contents.
        std::memcpy(changed.data(), c.magic, 4);
        std::memcpy(changed.data() + 4, &c.version, 4);
        if (c.protection) {
            // Rewritten header: same fields, with a user id and the protection level.
            plat::MemoryStream in{std::span<const uint8_t>(contents)};
            plat::Archive load(in, plat::Archive::Mode::load);
            MCOpusHeader header;
            header.Serialize(load);
            const size_t rest = in.position();
            header.SetUserID("secret");
            header.SetProtectionLevel(c.protection);
            plat::MemoryStream out;
            plat::Archive store(out, plat::Archive::Mode::store);
            header.Serialize(store);
            // Makes sure everything the archive has written is in out before its data is taken.
            store.flush();
            // This replaces the bytes changed above; rows with protection use the normal magic and
            // version 4 anyway.
            changed = out.takeData();
            changed.insert(changed.end(), contents.begin() + static_cast<long>(rest), contents.end());
        }
        const std::string file = File("case.kvd");
        // A compound file is written whose only stream holds the changed contents.
        plat::Storage::write(file, {{"Contents", changed}});
        m_prompts.Clear();
        MCOpusDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(file), c.opens);
        std::vector<std::string> expected;
        for (uint32_t id : c.messages)
            expected.push_back(text(id));
        // A file that cannot be opened is named, with the reason after it.
        if (expected.size() == 2 && c.messages[0] == DocumentStrings::cannotOpen)
            expected = {expected[0] + "\n\n" + file + "\n" + expected[1]};
        EXPECT_EQ(m_prompts.Texts(), expected);
        // Only a successful open leaves a performance behind.
        EXPECT_EQ(doc.GetBaseEvent() != nullptr, c.opens == 1);
    }
    MCOpusHeader::SetPasswordHook(previous);
}

TEST_F(DocumentFileTest, ReadersAreTriedRiffMidiThenMidiThenNative)
{
    std::vector<std::string> calls;
    bool midiThrows = false;
    MCOpusDoc::MidiFormats formats;
    formats.readRmi = [&](plat::MemoryStream& contents, MCOpusDoc& doc) {
        calls.push_back("rmi");
        char magic[4] = {};
        if (contents.read(magic, 4) != 4 || std::memcmp(magic, "RIFF", 4) != 0)
            return 0;
        doc.CreatePerformance(1);
        doc.GetSequence()->Attach(doc.GetBaseEvent());
        return 1;
    };
    formats.readMidi = [&](plat::MemoryStream& contents, MCOpusDoc& doc) {
        calls.push_back("midi");
        char magic[4] = {};
        // Reads on, to show the next reader starts from the beginning again.
        if (contents.read(magic, 4) != 4 || std::memcmp(magic, "MThd", 4) != 0)
            return 0;
        // Lets the last part of the test check how an exception from a reader is reported.
        if (midiThrows)
            throw std::runtime_error("bad track");
        doc.CreatePerformance(1);
        doc.GetSequence()->Attach(doc.GetBaseEvent());
        return 1;
    };
    // Replaces the MIDI readers for the whole process; the previous set is put back at the end.
    const auto previous = MCOpusDoc::SetMidiFormats(formats);
    const std::string native = File("song.kvd");
    SavePiece(native);
    const std::string rmi = File("song.rmi");
    writeFile(rmi, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'});
    const std::string midi = File("song.mid");
    const std::vector<uint8_t> midiBytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};
    writeFile(midi, midiBytes);
    // The modification time is taken before the opens, to show that reading never rewrites the
    // MIDI file.
    struct stat before {};
    ASSERT_EQ(::stat(midi.c_str(), &before), 0);

    struct Case {
        std::string path;
        std::vector<std::string> calls;
        int opens;
    };
    // The RIFF file stops at the first reader. The MIDI file fails the RMI reader and is taken by
    // the MIDI one. The native file goes past both readers, each returning 0, before being read
    // natively.
    for (const Case& c : std::vector<Case>{{rmi, {"rmi"}, 1}, {midi, {"rmi", "midi"}, 1}, {native, {"rmi", "midi"}, 1}}) {
        SCOPED_TRACE(c.path);
        calls.clear();
        MCOpusDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(c.path), c.opens);
        EXPECT_EQ(calls, c.calls);
        EXPECT_NE(doc.GetBaseEvent(), nullptr);
    }
    // Opening the MIDI file changed nothing in it.
    struct stat after {};
    ASSERT_EQ(::stat(midi.c_str(), &after), 0);
    EXPECT_EQ(readFile(midi), midiBytes);
    // Only the nanosecond part of the time is compared; any rewrite would change it along with the
    // bytes checked above.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A MIDI file the reader fails on: one message, and no document.
    midiThrows = true;
    m_prompts.Clear();
    MCOpusDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(midi), 0);
    // The exception's text follows the MIDI message after a blank line, and it is the only message
    // shown.
    EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{"Unable to open MIDI file\n\nbad track"});
    EXPECT_EQ(doc.GetBaseEvent(), nullptr);
    MCOpusDoc::SetMidiFormats(previous);
}

TEST_F(DocumentFileTest, EveryTruncationAndASampleOfCorruptionsAreRefusedCleanly)
{
    const std::string small = File("small.kvd");
    // A small piece keeps the number of cut points, one open per byte, low.
    SavePiece(small, 1, 2);
    const std::vector<uint8_t> contents = contentsOf(small);
    const std::string file = File("cut.kvd");
    // Every prefix shorter than the whole contents, starting with the empty one, must be refused
    // without a performance being left.
    for (size_t cut = 0; cut < contents.size(); ++cut) {
        plat::Storage::write(file, {{"Contents", std::span<const uint8_t>(contents.data(), cut)}});
        MCOpusDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(file), 0) << "cut at " << cut;
        EXPECT_EQ(doc.GetBaseEvent(), nullptr);
    }
    const std::string large = File("large.kvd");
    SavePiece(large, 4, 64);
    const std::vector<uint8_t> big = contentsOf(large);
    // A fixed seed and a linear congruential step make the same corruptions on every run. Each
    // round flips 1 to 4 bits (1 + round % 4), choosing the byte from the bits above bit 8 and the
    // bit from the three bits above bit 4.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = big;
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
        }
        plat::Storage::write(file, {{"Contents", bad}});
        MCOpusDoc doc;
        // Either a clean refusal or a document that holds together.
        if (doc.OnOpenDocument(file)) {
            EXPECT_NE(doc.GetBaseEvent(), nullptr);
            EXPECT_LT(ListLength(doc), 100000);
        }
    }
    // Another program's compound file, and a file of random bytes.
    plat::Storage::write(file, {{"WordDocument", std::vector<uint8_t>(600, 7)}});
    MCOpusDoc foreign;
    EXPECT_EQ(foreign.OnOpenDocument(file), 0);
    // Bytes from the same generator, which do not form a compound file.
    std::vector<uint8_t> noise(5000);
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    writeFile(file, noise);
    MCOpusDoc random;
    EXPECT_EQ(random.OnOpenDocument(file), 0);
}

TEST_F(DocumentFileTest, ASaveThatFailsPartWayLeavesTheOldFileByteIdentical)
{
    const std::string path = File("song.kvd");
    SavePiece(path, 1, 4);
    const std::vector<uint8_t> old = readFile(path);
    MCOpusDoc doc;
    // Large enough that the write points below fall inside the save.
    FillPiece(doc, 4, 400);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    // A first save elsewhere measures the size of the file. It must be above 1 << 16 so that the
    // 65536 point falls before the end.
    ASSERT_EQ(doc.DoSave(File("other.kvd"), 0), 1);
    const uint64_t size = readFile(File("other.kvd")).size();
    ASSERT_GT(size, uint64_t(1) << 16);
    std::filesystem::remove(File("other.kvd"));
    // At the first byte, inside the first block, after it, and with every byte written.
    for (uint64_t at : {uint64_t(0), uint64_t(512), uint64_t(1) << 16, size}) {
        SCOPED_TRACE(at);
        // The probe is called with the running count of bytes written and throws once the count
        // reaches at.
        const auto previous = MCOpusDoc::SetWriteProbe([at](uint64_t written) {
            if (written >= at)
                throw Killed();
        });
        EXPECT_EQ(doc.DoSave(path, 0), 0);
        MCOpusDoc::SetWriteProbe(previous);
        // Each failed save leaves the old file byte for byte as it was.
        EXPECT_EQ(readFile(path), old);
        // No partly written or temporary file is left beside it.
        EXPECT_EQ(Entries(), std::vector<std::string>{"song.kvd"});
    }
    // Save As to a new name that fails leaves nothing there, and the user's file stays.
    const auto previous = MCOpusDoc::SetWriteProbe([](uint64_t) { throw Killed(); });
    MCOpusDoc::SetSaveDialog([&](std::string& name, int& format, int) {
        name = path;
        format = MCOpusHeader::formatNative;
        return true;
    });
    EXPECT_EQ(doc.DoSave("", 1), 0);
    EXPECT_EQ(readFile(path), old);
    MCOpusDoc::SetSaveDialog({});
    MCOpusDoc::SetWriteProbe(previous);
}

// A save that fails names the file and says why in words a user can act on; the document keeps
// its own file, its changes and the music as it was.
TEST_F(DocumentFileTest, ASaveThatFailsSaysWhichFileAndWhyAndKeepsTheChanges)
{
    // A plain file named "notes", so that "notes/song.kvd" has a file where its folder should be.
    writeFile(File("notes"), {'x'});
    struct Case {
        const char* name;
        std::string path;
        // The folder cases use 0, so the probe throws nothing and the file system's own refusal is
        // what fails the save.
        int error;  // thrown while writing; 0: the file system's own refusal, -1: not the system's
        uint32_t says;
    };
    const Case cases[] = {
        {"no such folder", File("missing/song.kvd"), 0, DocumentStrings::saveFolderMissing},
        {"a file where the folder should be", File("notes/song.kvd"), 0, DocumentStrings::saveFolderMissing},
        {"no permission", File("other.kvd"), EACCES, DocumentStrings::saveAccessDenied},
        {"a full disk", File("other.kvd"), ENOSPC, DocumentStrings::saveDiskFull},
        {"a read-only disk", File("other.kvd"), EROFS, DocumentStrings::saveReadOnlyDisk},
        {"a hardware error", File("other.kvd"), EIO, DocumentStrings::saveHardware},
        {"not the system's", File("other.kvd"), -1, DocumentStrings::saveOther},
    };
    const std::string own = File("song.kvd");
    MCOpusDoc doc;
    FillPiece(doc, 2, 8);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_EQ(doc.DoSave(own, 1), 1);
    const std::vector<uint8_t> file = readFile(own);
    // A change the failed saves must not lose, kept in a copy to compare with.
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, 1);
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
    ASSERT_EQ(doc.DoSave(File("copy.kvd"), 0), 1);
    ASSERT_NE(readFile(File("copy.kvd")), file);
    // Set again so the checks below can show that failed saves leave it set.
    doc.SetModifiedFlag(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.Clear();
        const int error = c.error;
        const std::string path = c.path;
        // A positive error becomes a StorageError carrying that errno, and -1 becomes a plain
        // runtime_error. Each case expects the message chosen for its cause.
        const auto previous = MCOpusDoc::SetWriteProbe([error, path](uint64_t) {
            if (error > 0)
                throw plat::StorageError(plat::StorageError::Cause::writeFailed, path, "cannot write", error);
            if (error < 0)
                throw std::runtime_error("cannot write");
        });
        EXPECT_EQ(doc.DoSave(c.path, 1), 0);
        MCOpusDoc::SetWriteProbe(previous);
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        // The failing path is formatted into the chosen message.
        EXPECT_EQ(m_prompts.Texts()[0], plat::format(DocumentStrings::text(c.says).c_str(), c.path.c_str()));
        EXPECT_EQ(doc.GetPathName(), own);
        EXPECT_EQ(doc.IsModified(), 1);
        EXPECT_EQ(readFile(own), file);
    }
    // None of the failed saves left a file behind; the only entries are the ones made before the
    // loop.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"copy.kvd", "notes", "song.kvd"}));
    // A save that works afterwards writes the same bytes as the copy, so the changes held through
    // every failure.
    ASSERT_EQ(doc.DoSave(own, 1), 1);
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_EQ(readFile(own), readFile(File("copy.kvd"))) << "the music as it was before the failures";
}

TEST_F(DocumentFileTest, SavingAMidiDocumentAsksBeforeItBecomesNative)
{
    std::vector<int> written;
    MCOpusDoc::MidiFormats formats;
    formats.writeMidi = [&](plat::ByteStream& out, MCOpusDoc&, int type, int) {
        written.push_back(type);
        out.write("MThd", 4);
    };
    const auto previous = MCOpusDoc::SetMidiFormats(formats);
    const std::string midi = File("song.mid");
    const std::vector<uint8_t> original = {'M', 'T', 'h', 'd', 9, 9};
    struct Case {
        const char* name;
        // Value of the PromptKVD preference, which decides whether a MIDI save first asks about
        // saving natively.
        int promptKvd;
        int format;
        std::vector<Answer> answers;
        int saved;
        std::string pathAfter;
        std::vector<int> midiWrites;
        bool nativeWritten;
    };
    const std::vector<Case> cases = {
        {"yes: a native file of its own name", 1, MCOpusHeader::formatMidi1, {Answer::yes}, 1, File("song.kvd"), {}, true},
        {"no: the MIDI type stays", 1, MCOpusHeader::formatMidi0, {Answer::no}, 1, midi, {0}, false},
        {"no question asked", 0, MCOpusHeader::formatMidi1, {}, 1, midi, {1}, false},
        {"cancel: nothing written", 1, MCOpusHeader::formatMidi1, {Answer::cancel}, 0, midi, {}, false},
        {"type 2 cannot be saved", 1, MCOpusHeader::formatMidi2, {Answer::no}, 0, midi, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(midi, original);
        // Each row starts without a native file, so the existence check below shows what this row
        // made.
        std::filesystem::remove(File("song.kvd"));
        written.clear();
        SaveIntPreference("Settings\\Save", "PromptKVD", c.promptKvd);
        MCOpusDoc doc;
        FillPiece(doc, 1, 2);
        doc.SetPathName(midi);
        doc.GetHeader()->SetFormat(c.format);
        // Answers are queued in order for the questions the save asks.
        for (Answer a : c.answers)
            m_prompts.Answer(a);
        EXPECT_EQ(doc.DoSave(midi, 1), c.saved);
        EXPECT_EQ(doc.GetPathName(), c.pathAfter);
        EXPECT_EQ(written, c.midiWrites);
        EXPECT_EQ(std::filesystem::exists(File("song.kvd")), c.nativeWritten);
        if (c.midiWrites.empty()) {
            EXPECT_EQ(readFile(midi), original) << "the MIDI file is never overwritten with something else";
        }
        if (c.nativeWritten) {
            // The next plain save goes to the native file, not over the MIDI file.
            ASSERT_EQ(doc.DoSave(doc.GetPathName(), 1), 1);
            EXPECT_EQ(readFile(midi), original);
            EXPECT_TRUE(plat::Storage::isStorageFile(File("song.kvd")));
        }
    }
    MCOpusDoc::SetMidiFormats(previous);
}

// A MIDI document saved into a folder that is not there (deleted since it was opened) says so
// at once: the question whether to save it natively instead is not asked, as either way fails.
TEST_F(DocumentFileTest, AMidiDocumentSavedIntoAMissingFolderSaysSoWithoutAskingFirst)
{
    MCOpusDoc::MidiFormats formats;
    formats.writeMidi = [](plat::ByteStream& out, MCOpusDoc&, int, int) { out.write("MThd", 4); };
    const auto previous = MCOpusDoc::SetMidiFormats(formats);
    SaveIntPreference("Settings\\Save", "PromptKVD", 1);
    const std::string midi = File("gone/song.mid");
    MCOpusDoc doc;
    FillPiece(doc, 1, 2);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatMidi1);
    doc.SetModifiedFlag(1);
    // An answer is queued, but only one message is shown, which shows the question was never
    // asked.
    m_prompts.Answer(Answer::no);
    EXPECT_EQ(doc.DoSave(midi, 1), 0);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], plat::format(DocumentStrings::text(DocumentStrings::saveFolderMissing).c_str(), midi.c_str()));
    // The failed save leaves the document a MIDI type-1 document that is still marked modified.
    EXPECT_EQ(doc.GetHeader()->GetFormat(), MCOpusHeader::formatMidi1);
    EXPECT_EQ(doc.IsModified(), 1);
    MCOpusDoc::SetMidiFormats(previous);
}

// Saved natively instead, the MIDI document's file takes the name of another file that may be
// there already: that file is replaced only when the user says so, and otherwise nothing changes.
TEST_F(DocumentFileTest, BecomingNativeReplacesAFileOfThatNameOnlyWhenTheUserSaysSo)
{
    const std::string midi = File("song.mid");
    const std::string native = File("song.kvd");
    const std::vector<uint8_t> original = {'M', 'T', 'h', 'd', 9, 9};
    const std::vector<uint8_t> other = {'a', 'n', 'o', 't', 'h', 'e', 'r'};
    writeFile(midi, original);
    writeFile(native, other);
    SaveIntPreference("Settings\\Save", "PromptKVD", 1);
    MCOpusDoc doc;
    FillPiece(doc, 1, 2);
    doc.SetPathName(midi);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatMidi1);
    doc.SetModifiedFlag(1);

    // Yes to saving natively, then no to replacing the existing song.kvd: the save fails and both
    // files keep their bytes.
    m_prompts.Answer(Answer::yes);
    m_prompts.Answer(Answer::no);
    EXPECT_EQ(doc.DoSave(midi, 1), 0);
    ASSERT_FALSE(m_prompts.Texts().empty());
    EXPECT_EQ(m_prompts.Texts().back(), "The file, " + native + ", already exists.  Do you want to replace it?");
    EXPECT_EQ(readFile(native), other);
    EXPECT_EQ(readFile(midi), original);
    EXPECT_EQ(doc.GetPathName(), midi);
    EXPECT_EQ(doc.GetHeader()->GetFormat(), MCOpusHeader::formatMidi1) << "still a MIDI document";
    EXPECT_EQ(doc.IsModified(), 1);

    // Yes to both questions replaces song.kvd with a compound file and moves the document to it.
    m_prompts.Answer(Answer::yes);
    m_prompts.Answer(Answer::yes);
    EXPECT_EQ(doc.DoSave(midi, 1), 1);
    EXPECT_TRUE(plat::Storage::isStorageFile(native));
    EXPECT_EQ(readFile(midi), original);
    EXPECT_EQ(doc.GetPathName(), native);
}

// A MIDI document whose save as a native file fails, asked for or chosen in Save As, stays a
// MIDI document: the next plain save writes MIDI to its file, never the compound file.
TEST_F(DocumentFileTest, ANativeSaveThatFailsLeavesAMidiDocument)
{
    std::vector<int> written;
    MCOpusDoc::MidiFormats formats;
    formats.writeMidi = [&](plat::ByteStream& out, MCOpusDoc&, int type, int) {
        written.push_back(type);
        out.write("MThd", 4);
    };
    const auto previousFormats = MCOpusDoc::SetMidiFormats(formats);
    struct Full : std::runtime_error {
        Full() : std::runtime_error("No space left on device") {}
    };
    const std::string midi = File("song.mid");
    SaveIntPreference("Settings\\Save", "PromptKVD", 1);
    for (const bool fromSaveAs : {false, true}) {
        SCOPED_TRACE(fromSaveAs ? "native chosen in Save As" : "yes to saving natively instead");
        writeFile(midi, {'M', 'T', 'h', 'd', 9, 9});
        written.clear();
        MCOpusDoc doc;
        FillPiece(doc, 1, 2);
        doc.SetPathName(midi);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatMidi1);
        doc.SetModifiedFlag(1);
        // The dialog picks a native file; it is used only when DoSave is called with an empty
        // path.
        MCOpusDoc::SetSaveDialog([&](std::string& name, int& format, int) {
            name = File("song.kvd");
            format = MCOpusHeader::formatNative;
            return true;
        });
        // Every write fails, as on a full disk.
        const auto previousProbe = MCOpusDoc::SetWriteProbe([](uint64_t) { throw Full(); });
        if (!fromSaveAs)
            m_prompts.Answer(Answer::yes);
        // An empty path starts Save As; the MIDI path with a queued yes takes the question route
        // instead.
        EXPECT_EQ(doc.DoSave(fromSaveAs ? "" : midi, 1), 0);
        MCOpusDoc::SetWriteProbe(previousProbe);
        MCOpusDoc::SetSaveDialog({});
        EXPECT_EQ(doc.GetHeader()->GetFormat(), MCOpusHeader::formatMidi1);
        EXPECT_EQ(doc.GetPathName(), midi);
        EXPECT_EQ(doc.IsModified(), 1);

        // No to the question makes a plain MIDI save. Exactly one type-1 write results, and the
        // file holds just the stub's four bytes.
        m_prompts.Answer(Answer::no);
        ASSERT_EQ(doc.DoSave(midi, 1), 1);
        EXPECT_EQ(written, std::vector<int>{1});
        EXPECT_FALSE(plat::Storage::isStorageFile(midi));
        EXPECT_EQ(readFile(midi), (std::vector<uint8_t>{'M', 'T', 'h', 'd'}));
    }
    MCOpusDoc::SetMidiFormats(previousFormats);
}

TEST_F(DocumentFileTest, TheBackupHoldsTheFileAsOpenedAndAutoSaveKeepsTheWork)
{
    const std::string path = File("song.kvd");
    SavePiece(path, 1, 2);
    {
        MCOpusDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(path), 1);
        // The first open runs with CreateBackup left at 0.
        EXPECT_EQ(Entries(), std::vector<std::string>{"song.kvd"}) << "CreateBackup 0 makes no backup";
    }
    // From here, opening a file copies it to a backup whose name has "~" before the file name.
    SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    {
        MCOpusDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(path), 1);
        EXPECT_EQ(doc.GetBackupPath(), File("~song.kvd"));
        EXPECT_EQ(readFile(File("~song.kvd")), readFile(path));
        doc.SetModifiedFlag(1);
        doc.GetSequence()->SetUserSpeed(0.5f);
        // The backup receives the current work (speed 0.5), while the document keeps its own path
        // and its modified mark.
        ASSERT_EQ(doc.SaveBackupFile(), 1);
        EXPECT_EQ(doc.IsModified(), 1);
        EXPECT_EQ(doc.GetPathName(), path);
        MCOpusDoc restored;
        ASSERT_EQ(restored.OnOpenDocument(File("~song.kvd")), 1);
        EXPECT_EQ(restored.GetSequence()->GetUserSpeed(), 0.5f);
    }
    // Once the block's documents are gone, the backup file is gone too.
    EXPECT_FALSE(std::filesystem::exists(File("~song.kvd")));
}

TEST_F(DocumentFileTest, ClosedPerformancesAreFreedOnWorkersThatTheExitWaitsFor)
{
    for (int round = 0; round < 20; ++round) {
        MCOpusDoc doc;
        FillPiece(doc, 2, 16);
        // Making the document active also makes its performance the active performance.
        MCOpusDoc::SetActiveDoc(&doc);
        EXPECT_EQ(ECPerformance::GetActivePerformance(), doc.GetBaseEvent());
        // Closing clears the active document and the base event.
        doc.OnCloseDocument();
        EXPECT_EQ(MCOpusDoc::GetActiveDoc(), nullptr);
        EXPECT_EQ(doc.GetBaseEvent(), nullptr);
    }
    // The 0 passed to WaitThreadsFinished is returned as 1 once all the closed performances above
    // are freed.
    EXPECT_EQ(MCOpusDoc::WaitThreadsFinished(0), 1);

    // A graph that takes a while to free: the wait returns only once it is freed.
    struct SlowNote : ECNote {
        explicit SlowNote(std::atomic<bool>& freed) : m_freed(freed) {}
        ~SlowNote() override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_freed = true;
        }
        // A reference to an atomic, because the destructor runs on a worker thread while the test
        // thread reads the flag.
        std::atomic<bool>& m_freed;
    };
    std::atomic<bool> freed{false};
    {
        MCOpusDoc doc;
        FillPiece(doc, 1, 1);
        // Added to the measure at time 0 on staff 1, so closing the document has to free it.
        doc.GetBaseEvent()->GetConductor()->GetMeasure(1, MCTime(0.0f), 0, 0)->AddChild(new SlowNote(freed), 1);
        doc.OnCloseDocument();
    }
    EXPECT_EQ(MCOpusDoc::WaitThreadsFinished(0), 1);
    EXPECT_TRUE(freed);
}

TEST_F(DocumentFileTest, ElementsTakenOutOfThePieceLeaveTheSelection)
{
    MCOpusDoc doc;
    FillPiece(doc, 1, 2);
    ACFindEvents find;
    find.AddEvtType(EventId::Note);
    find.Apply(doc.GetBaseEvent());
    ECBase* first = find.GetEvents().GetHead();
    ECBase* second = find.GetEvents().GetTail();
    auto* select = new SCSelection(SCSelection::kReplace);
    select->AddToSelection(first);
    select->AddToSelection(second);
    select->SetSynchronous(1);
    select->Apply(doc.GetBaseEvent());
    // Both notes are selected before the removal.
    ASSERT_EQ(doc.GetSelection().GetCount(), 2);
    // The removal's notification (500) reaches the document when the bracket closes.
    MCCommandMgr::BeginUndo(doc.GetBaseEvent(), "Delete");
    auto* remove = new CCRemove(first);
    remove->SetSynchronous(1);
    remove->Apply(doc.GetBaseEvent());
    MCCommandMgr::EndUndo(doc.GetBaseEvent());
    plat::MessageLoop::current().pump();
    EXPECT_EQ(doc.GetSelection().GetCount(), 1);
    EXPECT_EQ(doc.GetSelection().GetHead(), second);
    // The removed note is also no longer marked as selected.
    EXPECT_EQ(first->IsSelected(), 0);
}

// A new meter at the time of a selected meter replaces it: the replaced meter leaves the
// selection with the piece.
TEST_F(DocumentFileTest, AMeterReplacedByANewOneLeavesTheSelection)
{
    MCOpusDoc doc;
    FillPiece(doc, 1, 8);
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    // Adds a meter with the given numerator at time zero through CCAddMeter, in its own undo
    // bracket. The pump lets the notifications reach the document before the meter is returned.
    auto addMeter = [&](int numerator) {
        auto* meter = new ECMeter(static_cast<unsigned char>(numerator), 4, 0);
        meter->SetTime(&MCTime::TimeZero());
        MCCommandMgr::BeginUndo(doc.GetBaseEvent(), "Meter");
        auto* add = new CCAddMeter;
        add->Add(meter, conductor->GetConductorStaff()->GetMeterEnv(), FCMidi::MidiNull());
        add->SetSynchronous(1);
        add->Apply(doc.GetBaseEvent());
        MCCommandMgr::EndUndo(doc.GetBaseEvent());
        plat::MessageLoop::current().pump();
        return meter;
    };
    ECMeter* old = addMeter(4);
    ASSERT_EQ(conductor->GetMeterAtTime(MCTime(0.0f)), old);
    // Keeps the old meter alive after the new one replaces it, so IsSelected can still be called
    // on it at the end.
    const plat::RefPtr<ECMeter> held(old);
    auto* select = new SCSelection(SCSelection::kReplace);
    select->AddToSelection(old);
    select->SetSynchronous(1);
    select->Apply(doc.GetBaseEvent());
    ASSERT_EQ(doc.GetSelection().GetCount(), 1);

    ECMeter* meter = addMeter(3);
    ASSERT_EQ(conductor->GetMeterAtTime(MCTime(0.0f)), meter);
    // Adding a meter at the same time replaced the old one and emptied the selection.
    EXPECT_EQ(doc.GetSelection().GetCount(), 0);
    EXPECT_EQ(old->IsSelected(), 0);
}

TEST_F(DocumentFileTest, ADynamicToggleTogglesAgainstTheSelectionItBeganWith)
{
    MCOpusDoc doc;
    FillPiece(doc, 1, 4);
    ACFindEvents find;
    find.ClipEvtType(-1);
    find.Apply(doc.GetBaseEvent());
    std::vector<ECBase*> notes;
    for (ECBase* e : find.GetEvents())
        if (e->GetEventId() == EventId::Note)
            notes.push_back(e);
    ASSERT_GE(notes.size(), 3u);
    // Applies a selection state of the given code to the elements; dynamic marks it as one step of
    // a drag.
    auto apply = [&](int code, std::vector<ECBase*> elements, bool dynamic) {
        auto* state = new SCSelection(code);
        for (ECBase* e : elements)
            state->AddToSelection(e);
        state->SetDynamic(dynamic ? 1 : 0);
        state->SetSynchronous(1);
        state->Apply(doc.GetBaseEvent());
    };
    apply(SCSelection::kReplace, {notes[0]}, false);
    // One drag: toggles notes 1, then 1 and 2, then 2 — always against {0}.
    apply(SCSelection::kToggle, {notes[1]}, true);
    apply(SCSelection::kToggle, {notes[1], notes[2]}, true);
    apply(SCSelection::kToggle, {notes[2]}, true);
    std::vector<ECBase*> selected(doc.GetSelection().begin(), doc.GetSelection().end());
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(doc.GetSelection().FindEvent(EventId::Note) != nullptr, true);
    EXPECT_EQ(notes[0]->IsSelected(), 1);
    EXPECT_EQ(notes[1]->IsSelected(), 0);
    EXPECT_EQ(notes[2]->IsSelected(), 1);
}

}  // namespace

namespace {

using namespace documenttest;

class DocumentEditTest : public DocumentTest {};

TEST_F(DocumentEditTest, PastedStavesWithNoStaffSelectedAllGoAtTheEndInTheirOrder)
{
    MCOpusDoc doc;
    FillPiece(doc, 2, 1);
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    // Finds staff track n of the conductor.
    auto staff = [&](int n) { return conductor->GetTrack(ECConductor::staffTrack, n, 0); };
    // Key of staff n's first note, or -1 if the staff has no note; staves are told apart by this
    // key.
    auto firstKey = [&](int n) {
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(staff(n));
        ECBase* note = find.GetEvents().GetHead();
        auto* data = note ? plat::dynamicDowncast<DCsqNote>(note->GetData(0, 0)) : nullptr;
        return data ? int(data->GetNoteOnData().GetDataByte1()) : -1;
    };
    auto select = [&](int code, std::vector<ECBase*> elements) {
        auto* state = new SCSelection(code);
        for (ECBase* e : elements)
            state->AddToSelection(e);
        state->SetSynchronous(1);
        state->Apply(doc.GetBaseEvent());
    };
    const int key1 = firstKey(1), key2 = firstKey(2);
    // The keys must differ, or the order check after pasting would prove nothing.
    ASSERT_NE(key1, key2);
    // Copy is not available while nothing is selected.
    EXPECT_EQ(doc.OnUpdateEditCopy(), 0);
    select(SCSelection::kReplace, {staff(1), staff(2)});
    EXPECT_EQ(doc.OnUpdateEditCopy(), 1);
    doc.OnEditCopy();
    EXPECT_EQ(doc.OnUpdateEditPaste(), 1);
    // Clearing the selection before pasting means no staff is selected, so the pasted staves are
    // added after the existing ones.
    select(SCSelection::kClear, {});
    doc.OnEditPaste();
    // The two copied staves come in as 3 and 4 in the order they were copied, and staves 1 and 2
    // are left alone.
    ASSERT_EQ(conductor->GetMaxTrackNumber(ECConductor::staffTrack), 4);
    EXPECT_EQ(firstKey(1), key1);
    EXPECT_EQ(firstKey(2), key2);
    EXPECT_EQ(firstKey(3), key1);
    EXPECT_EQ(firstKey(4), key2);
}

}  // namespace

namespace {

using namespace documenttest;

class DocumentRoundTripTest : public DocumentTest {};

TEST_F(DocumentRoundTripTest, EveryElementKindStoredLoadedAndStoredAgainGivesTheSameBytes)
{
    const std::string path = File("every.kvd");
    std::vector<int> placed;
    {
        MCOpusDoc doc;
        FillPiece(doc, 2, 8);
        ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
        // Every element kind goes under the first element of staff 2 (or of the piece) that
        // can hold it, with its data when it has some.
        ECBase* staff = conductor->GetTrack(ECConductor::staffTrack, 2, 0);
        // The score's structure (conductor, staves, tracks, bars) is there already, built as
        // the program builds it.
        const std::vector<int> structure = {EventId::Performance, EventId::Conductor, EventId::ConductorStaff,
                                            EventId::ConductorMeasure, EventId::Staff, EventId::Track,
                                            EventId::WaveTrack, EventId::Measure};
        for (int id = 0; id < EventId::Count; ++id) {
            if (std::find(structure.begin(), structure.end(), id) != structure.end())
                continue;
            // Ids without a kind of element give null and are skipped.
            ECBase* element = CreateEvent(id);
            if (!element)
                continue;
            // Holds the element for the rest of this pass, whether or not a parent takes it.
            plat::RefPtr<ECBase> held(element);
            std::vector<int> parents;
            element->GetParentTypes(parents);
            // Times are spread over the first 8 quarters, id % 8.
            const MCTime at(float(id % 8));
            element->SetTime(&at);
            element->SetVoiceTrack(0, 2);
            // Parent types are tried in the order the element gives them. Staff 2 is searched
            // first, then the whole piece, and the first AddChild that succeeds places the
            // element.
            for (int type : parents) {
                ECBase* parent = staff->GetEventId() == type ? staff : staff->GetDescendant(type, -1);
                if (!parent)
                    parent = doc.GetBaseEvent()->GetDescendant(type, -1);
                if (parent && parent != element && parent->AddChild(element, 1)) {
                    // Asks for the element's data, so kinds that carry data are saved with it.
                    element->GetData(0, 1);
                    placed.push_back(id);
                    break;
                }
            }
        }
        // Checks the data list after all the additions, before the save.
        doc.GetSequence()->CheckDataIntegrity();
        doc.GetSequence()->SetPlayRegion(MCTime(1.0f), MCTime(5.0f));
        doc.GetSequence()->EnablePlayRegion(1);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(path, 1), 1);
    }
    // At least 30 kinds must find a parent, so the round trip covers most kinds.
    EXPECT_GE(placed.size(), 30u) << "most kinds find a parent";
    const std::vector<uint8_t> first = contentsOf(path);
    MCOpusDoc again;
    ASSERT_EQ(again.OnOpenDocument(path), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    const std::string second = File("second.kvd");
    ASSERT_EQ(again.DoSave(second, 1), 1);
    again.ReleaseRootStorage();
    // The second save of the loaded document must give the same bytes as the first.
    EXPECT_EQ(contentsOf(second), first);
}

}  // namespace

namespace {

using namespace documenttest;

class DocumentFilterTest : public DocumentTest {};

TEST_F(DocumentFilterTest, AFilterNamedTwiceIsOwnedOnce)
{
    const std::string path = File("twice.kvd");
    {
        MCOpusDoc doc;
        FillPiece(doc, 1, 1);
        LCBase filter;
        // The same local filter goes in both lists. It is taken out of both again before the block
        // ends, because it is destroyed there.
        doc.GetSequence()->AddInputFilter(&filter);
        doc.GetSequence()->AddOutputFilter(&filter);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(path, 1), 1);
        doc.GetSequence()->RemoveInputFilter(&filter);
        doc.GetSequence()->RemoveOutputFilter(&filter);
    }
    MCOpusDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    // One object in both lists, as stored; freed once when the document goes.
    std::vector<LCBase*> filters;
    doc.GetSequence()->GetFilterList(filters, 0x4 | 0x8);
    ASSERT_EQ(filters.size(), 2u);
    // Both lists hold the same pointer after loading.
    EXPECT_EQ(filters[0], filters[1]);
    // The document's contents going take the filters out of the sequence's lists.
    doc.DeleteContents();
    filters.clear();
    doc.GetSequence()->GetFilterList(filters, 0x4 | 0x8);
    // After DeleteContents the sequence's lists are empty, so the sequence keeps no filter
    // pointers.
    EXPECT_TRUE(filters.empty());
}

}  // namespace
