/*
 * Describes the start window: a grid of labelled path fields with browse buttons, a grid of the
 * four option boxes, and a row holding Start and Quit, stacked in a vertical box. Return maps to
 * Start, and StartWindowDescription returns the same static on every call.
 */
#include "window_descriptions.h"

namespace vorantis {
namespace {

using K = ElementKind;
namespace sw = start_window;

constexpr int kReturnKey = 13;
constexpr int kDefaultButton = 1;

// Labels, fields that take every spare pixel of width, and the "..." buttons.
Element PathsGrid() {
  auto text = [](const char* caption) { return Element::Of(K::Text, -1, caption); };
  auto field = [](int number) { return Element::Of(K::StringField, number).MinSize(200, 0); };
  auto browse = [](int number) { return Element::Of(K::Button, number, "...").MinSize(40, -1); };
  return Element::Of(K::Grid)
      .Key("COLUMNS", "3")
      .Key("COLEXPAND", "item:2")
      .Key("ROWSPACING", "5")
      .Key("COLSPACING", "5")
      .Add(text("Compiler Executable:"))
      .Add(field(sw::kCompilerField))
      .Add(browse(sw::kCompilerButton))
      .Add(text("Sources Directory: "))
      .Add(field(sw::kSourcesField))
      .Add(browse(sw::kSourcesButton))
      .Add(text("Sources Pattern: "))
      .Add(field(sw::kPatternField).Key("COLSPAN", "2"));
}

// "SPACING" is no grid key: the grid keeps two columns and spacings of 5.
Element OptionsGrid() {
  auto box = [](int number, const char* caption) {
    return Element::Of(K::CheckBox, number, caption);
  };
  // The boxes fill the two columns row by row. Include subdirectories therefore sits under Process
  // the whole directory, and Hide warnings under Do not abort on errors.
  return Element::Of(K::Grid)
      .Key("SPACING", "10")
      .Add(box(sw::kWholeDirectory, "Process the whole directory"))
      .Add(box(sw::kIgnoreErrors, "Do not abort on errors"))
      .Add(box(sw::kRecursive, "Include subdirectories"))
      .Add(box(sw::kHideWarnings, "Hide warnings"));
}

Element Buttons() {
  return Element::Of(K::HorizontalBox)
      .MinSize(0, 30)
      .Key("SPACING", "10")
      .Key("EXPAND", "equal")
      .Add(Element::Of(K::Button, sw::kStart, "Start").Flags(kDefaultButton))
      .Add(Element::Of(K::Button, sw::kQuit, "Quit"));
}

Description Build() {
  Description d;
  // No title is given here; Open sets it to the version banner once the window exists.
  d.root = Element::Of(K::Window, sw::kWindow)
               .Flags(0x00C80000)
               .Key("MARGIN", "10")
               .Add(Element::Of(K::VerticalBox)
                        .Key("SPACING", "10")
                        .Add(PathsGrid())
                        .Add(OptionsGrid())
                        .Add(Buttons()));
  d.shortcuts = {{kReturnKey, sw::kStart}};
  return d;
}

}  // namespace

const Description& StartWindowDescription() {
  static const Description description = Build();
  return description;
}

}  // namespace vorantis
