#pragma once
// A dialog description in memory: the tree of element records of the compiled binary format,
// plus the window's keyboard shortcuts. Descriptions are plain data; the engine reads a
// record's texts, attributes and minimum size from it whenever it needs them.

#include <string>
#include <utility>
#include <vector>

namespace vorantis {

/// Element kind codes of the binary format.
enum class ElementKind : int {
  Window = 1,
  Button = 3,
  CheckBox = 4,
  Image = 5,
  OptionButton = 6,
  List = 7,
  ColumnList = 8,
  Tree = 9,
  Container = 10,
  ComboBox = 11,
  Text = 12,
  StringField = 13,
  Panel = 14,
  Tab = 15,
  ScrollArea = 16,
  Frame = 17,
  Item = 18,
  Column = 19,
  Editor = 20,
  ScrollBar = 22,
  ProgressBar = 23,
  Splitter = 27,
  ShortcutField = 28,
  ImageButton = 29,
  TrackBar = 30,
  Hyperlink = 31,
  VerticalBox = 32,
  HorizontalBox = 33,
  OverlayBox = 34,
  SingleBox = 35,
  Grid = 36,
  Spacer = 37
};

struct Element {
  int kind = 0;
  int number = -1;
  int flags = 0;
  int width = 0;  // minimum; -1 reports a required width of 0
  int height = 0;
  int textFlag = 0;  // nonzero: the text is (re)applied as content
  std::string name;  // upper case; empty when none
  std::string text;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<Element> children;  // item and column records included, in order

  /// Starts a record of the given kind; the setters below return *this for chaining.
  static Element Of(ElementKind kind, int number = -1, std::string text = {});
  Element& Flags(int value);
  Element& MinSize(int w, int h);
  /// Sets the name, upper-cased as the format stores it.
  Element& Named(std::string value);
  Element& WithTextFlag();
  Element& Key(std::string key, std::string value);
  Element& Add(Element child);
};

struct Shortcut {
  int keyCode = 0;      // virtual-key code: 13 Return, 27 Escape
  int eventNumber = 0;  // delivered as a menu event
  bool operator==(const Shortcut&) const = default;
};

struct Description {
  Element root;
  std::vector<Shortcut> shortcuts;
};

}  // namespace vorantis
