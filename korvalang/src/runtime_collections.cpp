// Lists, maps and array sizes. A list keeps its elements in order with an index
// of the current one (-1: none).
#include "builtins.h"
#include "interpreter.h"

namespace kl {
namespace {

// Raises when the argument gives no list object; otherwise the list is returned for the builtin to
// change in place.
ListValue& List(Interpreter& rt, Slot& s) {
  auto* l = ObjectAs<ListValue>(CollectionArg(s));
  if (!l) rt.Raise("The list has no current element");
  return *l;
}

MapValue& Map(Interpreter& rt, Slot& s) {
  auto* m = ObjectAs<MapValue>(CollectionArg(s));
  if (!m) rt.Raise("The list has no current element");
  return *m;
}

int64_t Size(const ListValue& l) { return l.Size(); }

// A new element is empty already; only a structure needs its fields made.
void Insert(Interpreter& rt, ListValue& l, int64_t at) {
  // Appending at the end and inserting before index `at` take different calls; the new element
  // then becomes the current one.
  l.Elements([&](auto& items) {
    if (at == Size(l))
      items.emplace_back();
    else
      items.emplace(items.begin() + at);
  });
  if (l.elem.IsStruct()) rt.InitSlot(l.items[static_cast<size_t>(at)], l.elem);
  l.cur = at;
}

}  // namespace

void AddCollectionFunctions(BuiltinTable& t) {
  // Adds after the current element, at min(cur + 1, size): on an empty list cur is -1 and the
  // element goes to 0; with cur 2 in a list of 5 it goes to 3.
  t.push_back({"addelement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 Insert(rt, l, std::min(l.cur + 1, Size(l)));
                 r.i = 1;
               }});
  t.push_back({"insertelement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 // Adds before the current element, at its index, so the old current moves up one;
                 // with no current element (-1) the new one becomes the first.
                 Insert(rt, l, l.cur < 0 ? 0 : l.cur);
                 r.i = 1;
               }});
  t.push_back(
      {"deleteelement", 'i', "L|i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         ListValue& l = List(rt, a[0]);
         if (l.cur < 0 || l.cur >= Size(l)) rt.Raise("The list has no current element");
         l.Elements([&](auto& items) { items.erase(items.begin() + l.cur); });
         // The current index steps back to the element before the deleted one, so a following
         // nextelement reaches the element that took its place; deleting index 0 leaves -1 and
         // returns 0.
         --l.cur;
         r.i = l.cur >= 0;
       }});
  t.push_back({"clearlist", 'v', "L", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 l.Elements([](auto& items) { items.clear(); });
                 // Emptying the list also drops the current index, which would otherwise point
                 // past the end.
                 l.cur = -1;
               }});
  t.push_back({"resetlist", 'v', "L",
               [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) { List(rt, a[0]).cur = -1; }});
  t.push_back({"nextelement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 // From -1 (after resetlist) this moves to 0, so a reset followed by nextelement
                 // calls visits every element; at the last one it returns 0 and keeps cur.
                 r.i = l.cur + 1 < Size(l);
                 if (r.i) ++l.cur;
               }});
  t.push_back(
      {"previouselement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         ListValue& l = List(rt, a[0]);
         r.i = l.cur > 0;
         if (r.i) --l.cur;
       }});
  t.push_back({"firstelement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 r.i = Size(l) > 0;
                 if (r.i) l.cur = 0;
               }});
  t.push_back({"lastelement", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 r.i = Size(l) > 0;
                 if (r.i) l.cur = Size(l) - 1;
               }});
  t.push_back({"selectelement", 'i', "Li", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 // An index outside 0..size-1 returns 0 and leaves the current element as it was.
                 r.i = a[1].i >= 0 && a[1].i < Size(l);
                 if (r.i) l.cur = a[1].i;
               }});
  t.push_back({"listindex", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = List(rt, a[0]).cur;
               }});
  t.push_back({"listsize", 'i', "L", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Size(List(rt, a[0]));
               }});
  t.push_back({"swapelements", 'v', "Lii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 ListValue& l = List(rt, a[0]);
                 // Both indices must name elements; the current index stays where it was, so the
                 // element at it changes when one of the two is current.
                 if (a[1].i < 0 || a[2].i < 0 || a[1].i >= Size(l) || a[2].i >= Size(l))
                   rt.Raise("The list has no current element");
                 l.Elements([&](auto& items) {
                   std::swap(items[static_cast<size_t>(a[1].i)],
                             items[static_cast<size_t>(a[2].i)]);
                 });
               }});
  t.push_back({"arraysize", 'i', "A|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 auto* arr = ObjectAs<ArrayValue>(CollectionArg(a[0]));
                 // The dimension counts from 1; left out, or 0 or below, it selects the first.
                 // With dims {5, 3}, dimension 2 gives 3 - 1 = 2; dimension 3 gives -1, as does a
                 // value that is no array.
                 size_t dim = n > 1 && a[1].i > 0 ? static_cast<size_t>(a[1].i - 1) : 0;
                 r.i = !arr || dim >= arr->dims.size() ? -1 : arr->dims[dim] - 1;
               }});
  t.push_back(
      {"findmapelement", 'i', "Ms", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         MapValue& m = Map(rt, a[0]);
         // A missing key returns 0 and keeps the previous current element.
         auto it = m.items.find(a[1].s);
         r.i = it != m.items.end();
         if (r.i) {
           m.cur = it;
           m.hasCur = true;
         }
       }});
  t.push_back({"addmapelement", 'i', "Ms", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 MapValue& m = Map(rt, a[0]);
                 // try_emplace adds the key only when it is absent, but InitSlot runs on its value
                 // either way; the entry becomes current in both cases.
                 auto [it, added] = m.items.try_emplace(a[1].s);
                 rt.InitSlot(it->second, m.elem);
                 m.cur = it;
                 m.hasCur = true;
                 r.i = 1;
               }});
  t.push_back(
      {"deletemapelement", 'i', "M|s", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
         MapValue& m = Map(rt, a[0]);
         // With a key that entry is looked up; without one the current entry is deleted, and
         // having no current entry gives end(), which returns 0.
         auto it = n > 1 ? m.items.find(a[1].s) : (m.hasCur ? m.cur : m.items.end());
         r.i = it != m.items.end();
         if (!r.i) return;
         // Taken before erase, because erasing invalidates the current iterator when it is the
         // deleted entry.
         bool current = m.hasCur && it == m.cur;
         auto next = m.items.erase(it);
         // Inside ForEach the loop steps from the element before the deleted one.
         if (current) {
           // When the first entry was deleted there is no earlier one to step from, so the map is
           // left with no current entry.
           if (next == m.items.begin()) {
             m.hasCur = false;
           } else {
             m.cur = std::prev(next);
           }
         }
       }});
  t.push_back({"mapsize", 'i', "M", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = static_cast<int64_t>(Map(rt, a[0]).items.size());
               }});
  t.push_back({"mapkey", 's', "M", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 MapValue& m = Map(rt, a[0]);
                 if (!m.hasCur || m.cur == m.items.end())
                   rt.Raise("The list has no current element");
                 r.s = m.cur->first;
               }});
  t.push_back({"clearmap", 'v', "M", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 MapValue& m = Map(rt, a[0]);
                 // Clearing invalidates cur, so hasCur is dropped together with the entries.
                 m.items.clear();
                 m.hasCur = false;
               }});
}

}  // namespace kl
