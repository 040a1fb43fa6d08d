/*
 * Exercises a linked list of value pointers that can be closed into a ring, and the iterator that
 * edits it in place. Values walks a list after an edit and checks its links and ends, so most
 * tests edit and then compare with a plain vector. Lists built with false borrow their values from
 * a Pool, while owning lists get new Counted objects whose destructor reports each deletion. The
 * iterator stands on a current item and remembers the previous one, and the tests follow how both
 * move under removal and insertion. A closing random test runs the same edits on a list and on a
 * vector.
 */
#include "vrtattr/model/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A value that counts its deletions.
struct Counted {
  // In deaths(deaths) the inner name is the parameter. Without a counter the deletions go
  // unrecorded.
  explicit Counted(int v, int* deaths = nullptr) : value(v), deaths(deaths) {}
  ~Counted() {
    // The counter lives outside the object, so it can be read after the value is gone.
    if (deaths != nullptr) ++*deaths;
  }
  int value;
  int* deaths;
};

// Values that live as long as the test, for lists that do not own them.
class Pool {
public:
  // p[i] has the value i and is made on first use, with all those below it: p[9] on an empty pool
  // makes ten. The vector holds pointers, so its growth does not move the values and the lists'
  // pointers stay good. Declare the pool before the lists that borrow from it.
  Counted* operator[](int i) {
    while (static_cast<int>(values_.size()) <= i)
      values_.push_back(std::make_unique<Counted>(values_.size()));
    return values_[static_cast<size_t>(i)].get();
  }

private:
  std::vector<std::unique_ptr<Counted>> values_;
};

// The values from head to tail, walking count items; checks head, tail and the open end.
std::vector<int> Values(const List<Counted>& list) {
  std::vector<int> out;
  const ListItem<Counted>* item = list.GetHead();
  const ListItem<Counted>* last = nullptr;
  // The walk is bounded by Count and not by a null next, so a list wrongly left as a ring still
  // ends the walk and fails the check below.
  for (int n = 0; n < list.Count(); ++n) {
    EXPECT_NE(item, nullptr);
    // EXPECT_NE does not stop the test, so a null item must end the loop before it is
    // dereferenced.
    if (item == nullptr) break;
    out.push_back(item->value->value);
    last = item;
    item = item->next;
  }
  // For an empty list last is still null, so the tail must be null too.
  EXPECT_EQ(list.GetTail(), last);
  EXPECT_EQ(item, nullptr); // the tail's next is null: the ring is open
  EXPECT_EQ(list.GetHead() == nullptr, list.GetTail() == nullptr);
  return out;
}

using V = std::vector<int>;

} // namespace

TEST(List, AddingAtEveryPlace) {
  Pool p;
  List<Counted> list(false);
  // The four calls give 1, then 0 1, then 0 1 3, and with 2 put after 1 the result is 0 1 2 3.
  list.Add(p[1]);
  list.AddFirst(p[0]);
  list.Add(p[3]);
  list.AddAfter(p[2], p[1]);
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3}));
  list.AddAfter(p[4], nullptr); // appends
  list.AddAfter(p[5], p[9]);    // not held: appends
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(list.AddUnique(p[2]));
  EXPECT_TRUE(list.AddUnique(p[6]));
  // The caller makes the item itself here and hands it to the list, which links it at the end.
  list.AddItem(new ListItem<Counted>(p[7]));
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(list.IsExist(p[7]));
  EXPECT_FALSE(list.IsExist(p[8]));
}

TEST(List, AppendAndPrepend) {
  Pool p;
  List<Counted> a(false);
  List<Counted> b(false);
  a.Append(b); // nothing when empty
  EXPECT_EQ(a.Count(), 0);
  b.Add(p[1]);
  b.Add(p[2]);
  // The items move over and are not copied, so b is left empty and can be filled again below.
  a.Append(b);
  EXPECT_EQ(Values(a), (V{1, 2}));
  EXPECT_EQ(Values(b), V{});
  b.Add(p[0]);
  a.Prepend(b);
  EXPECT_EQ(Values(a), (V{0, 1, 2}));
  EXPECT_EQ(b.Count(), 0);
  b.Add(p[3]);
  a.Append(b);
  a.Append(a); // itself: nothing
  EXPECT_EQ(Values(a), (V{0, 1, 2, 3}));
}

TEST(List, RemovalAndDeletion) {
  int deaths = 0;
  List<Counted> owning;
  // Each of the three values must be deleted exactly once: b when removed with defDelete, c when
  // removed with doDelete from the second list, and a by the final Flush. That takes deaths from 0
  // to 3.
  Counted* a = new Counted(1, &deaths);
  Counted* b = new Counted(2, &deaths);
  Counted* c = new Counted(3, &deaths);
  owning.Add(a);
  owning.Add(b);
  owning.Add(c);
  EXPECT_TRUE(owning.Remove(a, noDelete)); // the item goes, the value stays
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(owning.Remove(b, defDelete)); // owning: the value is deleted
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(owning.Remove(b, defDelete));
  // Detach unlinks the item without touching the value, so c can be used in the next list.
  EXPECT_TRUE(owning.Detach(c));
  EXPECT_FALSE(owning.Detach(c));
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(owning.Count(), 0);
  EXPECT_EQ(owning.GetHead(), nullptr);
  EXPECT_EQ(owning.GetTail(), nullptr);
  List<Counted> borrowing(false);
  borrowing.Add(a);
  borrowing.Add(c);
  EXPECT_TRUE(borrowing.Remove(a, defDelete)); // not owning: kept
  EXPECT_EQ(deaths, 1);
  // doDelete deletes the value even though this list does not own it.
  EXPECT_TRUE(borrowing.Remove(c, doDelete));
  EXPECT_EQ(deaths, 2);
  borrowing.Add(a);
  borrowing.Flush(doDelete);
  EXPECT_EQ(deaths, 3);
}

TEST(List, FlushAndDestructor) {
  int deaths = 0;
  {
    List<Counted> list;
    for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &deaths));
    list.Flush(defDelete);
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    list.Add(new Counted(9, &deaths));
    list.Add(new Counted(10, &deaths));
    // A destructor that walked until a null next would never end on this ring. The two values
    // added after the Flush bring the count from 5 to 7.
    list.CloseRing(); // the destructor opens it
  }
  EXPECT_EQ(deaths, 7);
}

TEST(List, ValueInDeletionIsShown) {
  // Each field starts as the opposite of what is expected, so a destructor that never ran fails
  // the checks.
  struct Seen {
    bool item = false, self = false, held = true;
  };
  struct Watcher {
    ~Watcher() {
      seen->item = list->ItemInDeletion() != nullptr;
      seen->self = list->ValueInDeletion() == this;
      seen->held = list->IsExist(this);
    }
    List<Watcher>* list;
    Seen* seen;
  };
  // seen is declared after the list and so is destroyed before it. The Watcher must therefore be
  // removed within the test, or its destructor would write to an object that is gone.
  List<Watcher> list;
  Seen seen;
  list.Add(new Watcher{&list, &seen});
  // Called without a mode on an owning list, Remove deletes the value, which runs the checks in
  // ~Watcher while the removal is still going on.
  EXPECT_TRUE(list.Remove(list.GetHead()->value));
  EXPECT_TRUE(seen.item);
  EXPECT_TRUE(seen.self);
  EXPECT_FALSE(seen.held); // unlinked before it is deleted
  EXPECT_EQ(list.ItemInDeletion(), nullptr);
  EXPECT_EQ(list.ValueInDeletion(), nullptr);
}

TEST(List, Ring) {
  Pool p;
  List<Counted> list(false);
  list.CloseRing(); // empty: nothing
  EXPECT_FALSE(list.IsRing());
  for (int i = 0; i < 3; ++i) list.Add(p[i]);
  list.CloseRing();
  EXPECT_TRUE(list.IsRing());
  EXPECT_EQ(list.GetTail()->next, list.GetHead());
  // An iterator runs round the ring.
  LIterator<Counted> it(list);
  std::vector<int> seen;
  // Next never returns null on a closed ring, so the loop needs its own count: seven steps over
  // three items end on 0 again.
  for (int i = 0; i < 7; ++i) seen.push_back(it.Next()->value);
  EXPECT_EQ(seen, (V{0, 1, 2, 0, 1, 2, 0}));
  // Searches end on a ring.
  EXPECT_FALSE(list.IsExist(p[5]));
  EXPECT_TRUE(list.IsExist(p[2]));
  list.OpenRing();
  EXPECT_EQ(Values(list), (V{0, 1, 2}));
  // A change opens the ring first.
  list.CloseRing();
  list.Add(p[3]);
  EXPECT_FALSE(list.IsRing());
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3}));
}

TEST(LIterator, NextAndTheEnd) {
  Pool p;
  List<Counted> list(false);
  LIterator<Counted> none(list);
  EXPECT_EQ(none.Next(), nullptr);
  EXPECT_EQ(none.GetPrevious(), nullptr);
  list.Add(p[0]);
  list.Add(p[1]);
  LIterator<Counted> it(list);
  // A new iterator has the head as current and no previous item. Next returns the value of current
  // and then moves both on by one.
  EXPECT_EQ(it.GetCurrent(), list.GetHead());
  EXPECT_EQ(it.GetPrevious(), nullptr);
  EXPECT_EQ(it.Next(), p[0]);
  EXPECT_EQ(it.Next(), p[1]);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.GetPrevious(), list.GetTail()); // stays at the end
  EXPECT_EQ(it.Next(), nullptr);
}

TEST(LIterator, RemoveCurrentAtTheTail) {
  int deaths = 0;
  List<Counted> list;
  for (int i = 0; i < 3; ++i) list.Add(new Counted(i, &deaths));
  LIterator<Counted> it(list);
  it.Next();
  it.Next(); // current: the last item
  // Kept from before the removal, because previous must stay on this same item while the list's
  // tail moves back to it.
  ListItem<Counted>* before = it.GetPrevious();
  it.RemoveCurrent(defDelete);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(it.GetCurrent(), nullptr);
  EXPECT_EQ(it.GetPrevious(), before);
  EXPECT_EQ(list.GetTail(), before);
  EXPECT_EQ(Values(list), (V{0, 1}));
  it.RemoveCurrent(); // nothing at the end
  EXPECT_EQ(list.Count(), 2);
}

TEST(LIterator, RemoveCurrentAtTheHeadAndInTheMiddle) {
  Pool p;
  List<Counted> list(false);
  for (int i = 0; i < 4; ++i) list.Add(p[i]);
  LIterator<Counted> it(list);
  // With no previous item the list's own head has to change, and current moves to the new head.
  it.RemoveCurrent(); // the head, before the first step
  EXPECT_EQ(Values(list), (V{1, 2, 3}));
  EXPECT_EQ(it.GetPrevious(), nullptr);
  EXPECT_EQ(it.GetCurrent(), list.GetHead());
  // Now current is 2 and previous is 1. After the removal current is already 3, so the next call
  // of Next returns 3 and skips nothing.
  it.Next();
  it.RemoveCurrent(noDelete); // 2
  EXPECT_EQ(Values(list), (V{1, 3}));
  EXPECT_EQ(it.Next(), p[3]);
}

TEST(LIterator, InsertingAroundCurrent) {
  Pool p;
  List<Counted> list(false);
  LIterator<Counted> empty(list);
  empty.AddAfterCurrent(p[1]); // current null: appends
  EXPECT_EQ(Values(list), (V{1}));
  LIterator<Counted> it(list);
  it.AddBeforeCurrent(p[0]); // before the first step: to the head, previous stays null
  EXPECT_EQ(Values(list), (V{0, 1}));
  EXPECT_EQ(it.GetPrevious(), nullptr);
  EXPECT_EQ(it.Next(), p[1]); // current was 1 all along
  EXPECT_EQ(it.GetCurrent(), nullptr);
  it.AddAfterCurrent(p[3]); // at the end
  // With current null both insertions go to the end of the list, so 2 lands behind the 3 just
  // added and becomes the previous item.
  it.AddBeforeCurrent(p[2]);
  EXPECT_EQ(Values(list), (V{0, 1, 3, 2}));
  EXPECT_EQ(it.GetPrevious()->value, p[2]);
  LIterator<Counted> mid(list);
  mid.Next(); // current 1, previous 0
  mid.AddAfterCurrent(p[4]);
  mid.AddBeforeCurrent(p[5]);
  EXPECT_EQ(Values(list), (V{0, 5, 1, 4, 3, 2}));
  EXPECT_EQ(mid.GetPrevious()->value, p[5]);
  EXPECT_EQ(mid.Next(), p[1]);
  EXPECT_EQ(mid.Next(), p[4]);
}

TEST(LIterator, InsertingListsAroundCurrent) {
  Pool p;
  List<Counted> list(false);
  List<Counted> other(false);
  list.Add(p[0]);
  list.Add(p[3]);
  LIterator<Counted> it(list);
  it.Next(); // current 3, previous 0
  other.Add(p[1]);
  other.Add(p[2]);
  // The whole list goes between 0 and 3, and previous moves to its last item, 2. Previous must
  // follow, or a later removal or insertion at current would work from the wrong item.
  it.InsertListBeforeCurrent(other);
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3}));
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(it.GetPrevious()->value, p[2]);
  other.Add(p[4]);
  it.InsertListAfterCurrent(other);
  EXPECT_EQ(Values(list), (V{0, 1, 2, 3, 4}));
  EXPECT_EQ(it.Next(), p[3]);
  EXPECT_EQ(it.Next(), p[4]);
  other.Add(p[5]);
  it.InsertListAfterCurrent(other); // current null: to the end
  other.Add(p[6]);
  LIterator<Counted> front(list);
  front.InsertListBeforeCurrent(other); // previous null: to the front
  EXPECT_EQ(Values(list), (V{6, 0, 1, 2, 3, 4, 5}));
  // 6 was put in front of current, so this iterator does not visit it.
  EXPECT_EQ(front.Next(), p[0]);
}

TEST(List, AgreesWithAVectorOnRandomEdits) {
  // Seeded random edits through the list and an iterator, against the same edits on a vector.
  Pool p;
  // The fixed seed gives the same edits on each run, so a failure reported by round and step can
  // be repeated.
  std::mt19937 rng(26);
  for (int round = 0; round < 50; ++round) {
    List<Counted> list(false);
    std::vector<int> model;
    // Each insertion takes a new number, so no value occurs twice and looking one up by pointer
    // hits exactly the position pos.
    int next = 0;
    for (int step = 0; step < 60; ++step) {
      const int op = static_cast<int>(rng() % 8);
      const int pos = model.empty() ? 0 : static_cast<int>(rng() % model.size());
      switch (op) {
      case 0:
        list.Add(p[next]);
        model.push_back(next++);
        break;
      case 1:
        list.AddFirst(p[next]);
        model.insert(model.begin(), next++);
        break;
      case 2:
        if (model.empty()) break;
        // The model holds pool indexes, so p[model[pos]] is the value at position pos of the list.
        list.AddAfter(p[next], p[model[pos]]);
        model.insert(model.begin() + pos + 1, next++);
        break;
      case 3:
        if (model.empty()) break;
        EXPECT_TRUE(list.Remove(p[model[pos]]));
        model.erase(model.begin() + pos);
        break;
      case 4: {
        LIterator<Counted> it(list);
        // After pos steps current is the item at pos and previous the one before it, which matches
        // begin() + pos in the model.
        for (int i = 0; i < pos; ++i) it.Next();
        if (model.empty()) break;
        it.RemoveCurrent();
        model.erase(model.begin() + pos);
        break;
      }
      case 5: {
        LIterator<Counted> it(list);
        for (int i = 0; i < pos; ++i) it.Next();
        it.AddBeforeCurrent(p[next]);
        model.insert(model.begin() + pos, next++);
        break;
      }
      case 6: {
        LIterator<Counted> it(list);
        for (int i = 0; i < pos; ++i) it.Next();
        it.AddAfterCurrent(p[next]);
        // On an empty list current is null and the value is simply appended, so the model inserts
        // at 0 and not at pos + 1.
        model.insert(model.begin() + (model.empty() ? 0 : pos + 1), next++);
        break;
      }
      default:
        list.CloseRing();
        // Index next has not been used yet and next + 1 still less, so the value cannot be in the
        // list. The search has to go round the closed ring once and stop.
        EXPECT_EQ(list.IsExist(p[next + 1]), false);
        list.OpenRing();
        break;
      }
      // Compared after each step, so a failure names the edit that caused it.
      ASSERT_EQ(Values(list), model) << "round " << round << " step " << step << " op " << op;
    }
  }
}

TEST(EntryList, NeverOwnsItsEntries) {
  // Unlike List, whose default is to own its values, this one borrows them without being told to.
  EntryList list;
  EXPECT_FALSE(list.Owns());
  EXPECT_EQ(list.Count(), 0);
}
