/*
 * Unit tests for ECBase, the base of score elements: its reference count, its defaults, copying,
 * the storing of its flags and its array of data components, and the walk to ancestors and
 * descendants. Components come from classes registered per data type and element id through
 * CPluginData. GetData makes them on demand and they are written into the element's record, which
 * recordOf and loadRecord write and read with the element mapped first. Each test runs under the
 * ModelStateGuard held by the fixture, and the TestElements helpers supply the concrete elements,
 * components and archive round trips.
 */
#include "notabase/tests/TestElements.h"

#include "platform/core/LargePagePool.h"
#include "platform/core/RefPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

class ECBaseTest : public ::testing::Test {
protected:
    // Built before and destroyed after each test; component classes registered through
    // registerData are taken back through it, so one test never sees another's registrations.
    ModelStateGuard m_guard;
};

// The bytes ECBase::Serialize writes for an element, without the archive's object framing.
// An element's record on its own. The element is mapped first, as an element whose record is
// written is in a document, so that its components refer to it as their owner.
std::vector<uint8_t> recordOf(ECBase& element)
{
    return storeWith([&element](plat::Archive& a) {
        a.mapObject(&element);
        element.Serialize(a);
    });
}

// Reads a record the way recordOf writes one; mapping the element before Serialize lets the
// components read back name it as their owner.
void loadRecord(ECBase& element, const std::vector<uint8_t>& bytes)
{
    loadWith(bytes, [&element](plat::Archive& a) {
        a.mapObject(&element);
        element.Serialize(a);
    });
}

TEST_F(ECBaseTest, ReferenceCountLifecycle)
{
    // Made on the heap because Unref(1) deletes the element once its count reaches 0; Unref(0)
    // only lowers the count, so e stays valid through the first calls.
    ECBase* e = new ECBase;
    EXPECT_EQ(e->GetRefCount(), 0u);
    EXPECT_EQ(e->Ref(), 1u);
    EXPECT_EQ(e->Unref(0), 0u);
    EXPECT_EQ(e->Unref(0), 0u) << "the count does not go below 0";
    EXPECT_EQ(e->Unref(1), 0u);  // deleted; ASan reports a leak otherwise
}

TEST_F(ECBaseTest, CountsBeyondSixteenBitsKeepTheElement)
{
    // A parent is held once by each child's parent list: 70000 children must not wrap its
    // count to 0 and free it.
    TEMeasure* parent = new TEMeasure(0);
    for (int i = 0; i < 70000; ++i)
        parent->AddChild(new TENote(static_cast<float>(i)), 0);
    EXPECT_EQ(parent->GetRefCount(), 70000u);
    // One extra reference, then Unref(1) brings the count back to 70000 rather than 0, so the
    // parent survives for the delete below.
    parent->Ref();
    EXPECT_EQ(parent->Unref(1), 70000u);
    delete parent;
}

TEST_F(ECBaseTest, DefaultsOfAnElementWithoutTimeOrWord)
{
    ECBase e;
    EXPECT_EQ(e.GetTime(), nullptr);
    EXPECT_EQ(e.GetVoiceTrack(), nullptr);
    // An element without a word reports these fixed voice and track values, and SetVoice leaves
    // them unchanged.
    EXPECT_EQ(e.GetVoice(), 15);
    EXPECT_EQ(e.GetTrack(), 2047);
    e.SetVoice(3);
    EXPECT_EQ(e.GetVoice(), 15);
    EXPECT_EQ(e.GetChildren(), nullptr);
    ECBase other;
    EXPECT_EQ(e.AddChild(&other, 0), 0);
    EXPECT_EQ(e.RemoveChild(&other, 1), 0);
    EXPECT_EQ(e.RemoveChildren(1), 0);
    EXPECT_EQ(e.GetEventId(), EventId::Base);
    std::vector<int> types;
    EXPECT_EQ(e.GetParentTypes(types), 0);

    // A note given a voice track with channel 4 still reports the same defaults, so the track does
    // not feed voice or track here.
    TENote converted;
    MCVoiceTrack vt;
    vt.SetChannel(4);
    converted.SetVoiceTrack(&vt);
    EXPECT_EQ(converted.GetVoice(), 15);
    EXPECT_EQ(converted.GetTrack(), 2047);
}

TEST_F(ECBaseTest, ACopyStartsFresh)
{
    TENote a(1.0f);
    a.SetSelected(1);
    a.GetData()->SetAtGrow(0, new TEData(4));
    MCEventList holder;
    // The holder adds a reference to a, so the copy can show that the count is not carried over.
    holder.AddTail(&a);
    // The copy drops a's reference count, its selection flag and its data component, and so no
    // longer compares equal to a.
    const TENote b(a);
    EXPECT_EQ(b.GetRefCount(), 0u);
    EXPECT_EQ(b.GetFlags(), 0);
    EXPECT_EQ(const_cast<TENote&>(b).GetData(0, 0), nullptr);
    EXPECT_FALSE(static_cast<const ECBase&>(a) == static_cast<const ECBase&>(b));
    // Empties the holder before a, which lives on the stack, goes out of scope.
    holder.DetachAll();
}

TEST_F(ECBaseTest, SelectionIsStoredButNeverLoaded)
{
    TENote note(2.0f);
    note.SetSelected(3);
    EXPECT_EQ(note.IsSelected(), 1);
    const auto bytes = recordOf(note);
    EXPECT_EQ(bytes[0], ECBase::flagSelected) << "stored with bit 2 set";
    TENote loaded;
    loadRecord(loaded, bytes);
    // The selection bit written into the first byte is ignored on load, while the rest of the
    // record, such as the time, is still read.
    EXPECT_EQ(loaded.IsSelected(), 0);
    EXPECT_EQ(loaded.GetTime()->GetSeconds(), 2.0f);
}

// Registers a component class for a data type and element id; the test's guard takes it back.
void registerData(const plat::RuntimeClass* cls, int type, int id)
{
    const CPluginData registration(cls, type, id);
    CPluginData::AddPlugin(&registration);
}

TEST_F(ECBaseTest, DataComponentsByType)
{
    ECBase e;
    // A second argument of 1 lets GetData make a missing component; with nothing registered it
    // still returns null and leaves flagHasData clear.
    EXPECT_EQ(e.GetData(2, 1), nullptr) << "nothing registered makes nothing";
    EXPECT_EQ(e.GetFlags() & ECBase::flagHasData, 0);

    registerData(&TEData::classObject, 2, EventId::Base);
    registerData(&TETransientData::classObject, 4, EventId::Base);
    auto* two = static_cast<TEData*>(e.GetData(2, 1));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetOwner(), &e);
    EXPECT_TRUE(two->IsDirty()) << "a new component is dirty";
    // Types map to fixed slots, not to their own index: type 2 goes to slot 1, so the array grows
    // to two entries.
    EXPECT_EQ(e.GetData()->GetAt(1), two) << "type 2 lives in slot 1";
    EXPECT_EQ(e.GetData()->GetSize(), 2);
    EXPECT_EQ(e.GetData(2, 1), two);
    EXPECT_NE(e.GetFlags() & ECBase::flagHasData, 0);
    EXPECT_EQ(TENote().GetData(2, 1), nullptr) << "registered for another element id";

    // The record traced: the flags byte holding only flagHasData, a component count of 1, the
    // highest used slot 1, then data type 2 ahead of the component itself.
    const auto bytes = recordOf(e);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], ECBase::flagHasData);
    EXPECT_EQ(bytes[1], 1) << "one component";
    EXPECT_EQ(bytes[2], 1) << "highest slot";
    EXPECT_EQ(bytes[3], 2) << "its data type";

    // Type 4 takes slot 5, growing the array to 6; its class is not an archive object, so it never
    // enters the record.
    e.GetData(4, 1);  // not an archive object
    EXPECT_EQ(e.GetData()->GetSize(), 6);
    // With type 2 gone, only the unstored component is left, so the data flag clears and the
    // record shrinks to the flags byte.
    e.RemoveData(2);
    EXPECT_EQ(e.GetFlags() & ECBase::flagHasData, 0) << "what is left is never stored";
    EXPECT_EQ(recordOf(e).size(), 1u);
    EXPECT_EQ(TETransientData::s_alive, 1);
    // -1 removes every component; the transient one is destroyed, as its live count falls to 0,
    // and the array empties.
    e.RemoveData(-1);
    EXPECT_EQ(TETransientData::s_alive, 0);
    EXPECT_EQ(e.GetData()->GetSize(), 0);
}

TEST_F(ECBaseTest, TypesOutsideTheTableAskForTypeZero)
{
    // Only type 0 is registered; each other type asked for below is treated as type 0 and lands in
    // slot 0.
    registerData(&TEData::classObject, 0, EventId::Base);
    ECBase e;
    for (int type : {7, -3, 75, 6}) {
        // Cleared each round so that every GetData makes a new component instead of finding the
        // previous one.
        e.RemoveData(-1);
        DCBase* d = e.GetData(type, 1);
        ASSERT_NE(d, nullptr) << type;
        EXPECT_EQ(e.GetData()->GetAt(0), d);
        EXPECT_EQ(e.GetData(0, 0), d);
    }
}

TEST_F(ECBaseTest, DataArrayRoundTripsInBothForms)
{
    ECBase e;
    e.GetData()->SetAtGrow(3, new TEData(11));  // type 1
    e.GetData()->SetAtGrow(2, new TEData(55));  // type 5
    // Type 0 is not registered yet, so this lookup makes nothing; the registration on the next
    // line lets GetData(0, 1) build slot 0.
    e.GetData(0, 0);
    registerData(&TEData::classObject, 0, EventId::Base);
    static_cast<TEData*>(e.GetData(0, 1))->value = 100;  // sets flag bit 0
    const auto bytes = recordOf(e);
    ECBase loaded;
    loadRecord(loaded, bytes);
    EXPECT_EQ(static_cast<TEData*>(loaded.GetData(1, 0))->value, 11);
    EXPECT_EQ(static_cast<TEData*>(loaded.GetData(5, 0))->value, 55);
    EXPECT_EQ(static_cast<TEData*>(loaded.GetData(0, 0))->value, 100);
    // Slots 0, 2 and 3 are used, so the loaded array has four entries with slot 1 empty.
    EXPECT_EQ(loaded.GetData()->GetSize(), 4);
    EXPECT_EQ(loaded.GetData(5, 0)->GetOwner(), &loaded) << "a loaded component belongs to its element";

    // Documents before version 3: a count, then one object or null per data type.
    TEData five(5);
    // TEData writes its old body layout while the old-form record is built, and is switched back
    // before anything else is stored.
    TEData::s_storeOldLayout = true;
    const auto old = storeWith([&five](plat::Archive& a) {
        a.writeU8(ECBase::flagHasData);
        a.writeCount(3);
        a.writeObject(nullptr);
        a.writeObject(&five);
        a.writeObject(nullptr);
    });
    TEData::s_storeOldLayout = false;
    ActiveVersion v2(2);
    ECBase oldForm;
    loadRecord(oldForm, old);
    // Types 0, 1 and 2 map to slots 0, 3 and 1, so the highest slot is 3 and four entries appear
    // even though only type 1 holds a component.
    EXPECT_EQ(oldForm.GetData()->GetSize(), 4) << "slots of types 0..2";
    EXPECT_EQ(static_cast<TEData*>(oldForm.GetData(1, 0))->value, 5);
    EXPECT_NE(oldForm.GetFlags() & ECBase::flagHasData, 0);
}

TEST_F(ECBaseTest, DamagedDataArraysAreRefused)
{
    TEData d(1);
    TEData d2(2);
    // Each case is a damaged head of an element record: a flags byte of 1, then a component count,
    // highest slot and type-and-object pairs, or under version 2 a count and objects. For more
    // components than slots, highest slot 1 gives two slots but 3 components are announced; for a
    // type beyond the highest slot, type 1 belongs in slot 3 while the highest slot is 0.
    const struct {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"highest slot beyond the six", 3, storeWith([](plat::Archive& a) { a.writeU8(1); a.writeU8(1); a.writeU8(200); })},
        {"more components than slots", 3, storeWith([](plat::Archive& a) { a.writeU8(1); a.writeU8(3); a.writeU8(1); })},
        {"data type beyond 5", 3, storeWith([&d](plat::Archive& a) { a.writeU8(1); a.writeU8(1); a.writeU8(5); a.writeU8(9); a.writeObject(&d); })},
        {"type beyond the highest slot", 3, storeWith([&d](plat::Archive& a) { a.writeU8(1); a.writeU8(1); a.writeU8(0); a.writeU8(1); a.writeObject(&d); })},
        {"one type twice", 3, storeWith([&d, &d2](plat::Archive& a) { a.writeU8(1); a.writeU8(2); a.writeU8(5); a.writeU8(1); a.writeObject(&d); a.writeU8(1); a.writeObject(&d2); })},
        {"old form longer than six", 2, storeWith([&d](plat::Archive& a) { a.writeU8(1); a.writeCount(7); for (int i = 0; i < 7; ++i) a.writeObject(&d); })},
        {"an element as a component", 3, storeWith([](plat::Archive& a) { TENote n; a.writeU8(1); a.writeU8(1); a.writeU8(0); a.writeU8(0); a.writeObject(&n); })},
        {"cut short", 3, storeWith([&d](plat::Archive& a) { a.writeU8(1); a.writeU8(1); a.writeU8(0); a.writeU8(0); })},
    };
    // Components alive before the loads; each failed load must return to this count.
    const int alive = TEData::s_alive;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveVersion version(c.version);
        // Loaded as the head of a stored note, so that the archive disposes of what the failed
        // load made. Replace the carrier's record (flags byte, time, word) with the damaged head.
        const auto plain = storeObject(std::make_unique<TENote>().get());
        // The note's record is its last 1 + 5 + 2 bytes, flags then time then word, so headAt is
        // the index of its flags byte.
        const size_t headAt = plain.size() - 1 - 5 - 2;
        // The damaged head replaces the flags byte alone; the time and word bytes still follow, so
        // only the head is at fault.
        std::vector<uint8_t> damaged(plain.begin(), plain.begin() + static_cast<long>(headAt));
        damaged.insert(damaged.end(), c.bytes.begin(), c.bytes.end());
        damaged.insert(damaged.end(), plain.begin() + static_cast<long>(headAt) + 1, plain.end());
        EXPECT_THROW(loadObject(damaged), plat::ArchiveError);
        EXPECT_EQ(TEData::s_alive, alive) << "a failed load leaves no component behind";
    }
}

TEST_F(ECBaseTest, AComponentStoredForTwoElementsIsRefused)
{
    const int alive = TEData::s_alive;
    // Registered for notes only, so each note below makes its own type-0 component in slot 0.
    registerData(&TEData::classObject, 0, EventId::Note);
    auto* measure = new TEMeasure(0);
    auto* a = new TENote(1);
    auto* b = new TENote(2);
    measure->AddChild(a, 0);
    measure->AddChild(b, 0);
    DCBase* shared = a->GetData(0, 1);
    DCBase* own = b->GetData(0, 1);
    // b's slot points at a's component only while storing, so the archive writes one object
    // referred to from two records.
    b->GetData()->SetAt(0, shared);
    const auto bytes = storeObject(measure);
    // b's own component goes back before the measure is deleted, so each component is still
    // released by its own element.
    b->GetData()->SetAt(0, own);
    delete measure;

    // Loaded, both elements would own (and delete) the one component.
    EXPECT_THROW(loadObject(bytes), plat::ArchiveError);
    EXPECT_EQ(TEData::s_alive, alive);
}

TEST_F(ECBaseTest, AncestorSearchStartsWithTheElement)
{
    auto* staff = new TEStaff;
    auto* measure = new TEMeasure(0);
    auto* beam = new TEBeam;
    auto* note = new TENote(1);
    staff->AddChild(measure, 0);
    measure->AddChild(beam, 0);
    measure->AddChild(note, 0);
    // The note now has two parents, the measure and the beam, and the beam itself sits in the
    // measure.
    beam->AddChild(note, 0);

    // -1 sets no depth limit, and the search counts the element itself, so asking a note for a
    // note returns the note.
    EXPECT_EQ(note->GetAncestor(EventId::Note, -1), note);
    EXPECT_EQ(note->GetAncestor(EventId::Measure, -1), measure);
    EXPECT_EQ(note->GetAncestor(EventId::Beam, -1), beam);
    EXPECT_EQ(note->GetAncestor(EventId::Staff, -1), staff);
    // The staff is two levels above the note, so a limit of 1 stops short and a limit of 2 reaches
    // it.
    EXPECT_EQ(note->GetAncestor(EventId::Staff, 1), nullptr) << "two levels up";
    EXPECT_EQ(note->GetAncestor(EventId::Staff, 2), staff);
    // Descent from the staff reaches the note through the measure; with depth 1 it sees only the
    // measure.
    EXPECT_EQ(staff->GetDescendant(EventId::Note, -1), note);
    EXPECT_EQ(staff->GetDescendant(EventId::Note, 1), nullptr);
    EXPECT_EQ(beam->GetDescendant(EventId::Note, -1), nullptr) << "beams are not descended into";
    EXPECT_EQ(staff->GetDescendant(EventId::Rest, -1), nullptr);
    delete staff;
}

}  // namespace

// A piece's elements, their data and the nodes of their lists are made by the hundred thousand
// and walked in order: all of them come from the pool of large pages, however they are made.
TEST_F(ECBaseTest, ElementsTheirDataAndTheirListNodesLieInThePool)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every object comes from operator new";
#endif
    registerData(&TEData::classObject, 2, EventId::Base);
    plat::RefPtr<TEMeasure> measure(new TEMeasure);
    // Made with the nothrow form of new, which must reach the pool just as plain new does.
    auto* note = new (std::nothrow) TENote;
    ASSERT_NE(note, nullptr);
    measure->AddChild(note, 0);
    EXPECT_TRUE(plat::LargePagePool::Holds(measure.get()));
    EXPECT_TRUE(plat::LargePagePool::Holds(note));
    // Made through its class's registration, as the libraries' data are.
    ECBase holder;
    EXPECT_TRUE(plat::LargePagePool::Holds(holder.GetData(2, 1)));
    // The head position is the first node of the children list, checked as memory; the note's
    // parent list is checked the same way.
    ASSERT_NE(measure->GetChildren()->GetHeadPosition(), nullptr);
    EXPECT_TRUE(plat::LargePagePool::Holds(measure->GetChildren()->GetHeadPosition()));
    EXPECT_TRUE(plat::LargePagePool::Holds(note->GetParents()->GetHeadPosition()));
}
