/*
 * Builds the layout of the progress window as a tree of Elements. A vertical column holds the
 * report buttons, the read-only log, the foldable file progress, the status label, the compile and
 * test bars and a centred Abort button, all inside a window that starts invisible.
 * ProgressWindowDescription keeps the tree in a function-local static, so every caller shares one
 * Description built on first use.
 */
#include "window_descriptions.h"

namespace vorantis {
namespace {

using K = ElementKind;
namespace pw = progress_window;

constexpr int kReturnKey = 13;
constexpr int kEscapeKey = 27;
constexpr int kReadOnly = 2048;

Element Spacer(int height) { return Element::Of(K::Spacer).MinSize(0, height); }

// Each bar gets the keys MIN 0 and MAX 100 and a 20-pixel minimum height, so the file, compile and
// test bars all start with the same shape.
Element Bar(int number) {
  return Element::Of(K::ProgressBar, number).MinSize(0, 20).Key("MIN", "0").Key("MAX", "100");
}

// The report buttons sit side by side at the top right.
Element ReportButtons() {
  return Element::Of(K::HorizontalBox)
      .Key("SPACING", "10")
      .Key("EXPAND", "no")
      .Key("ALIGN", "right")
      .Add(Element::Of(K::Button, pw::kSaveReport, "Save Report")
               .MinSize(100, 0)
               .Key("DISABLED", "yes"))
      .Add(Element::Of(K::Button, pw::kViewReport, "View Report")
               .MinSize(100, 0)
               .Key("DISABLED", "yes"));
}

// File label and file bar, folded away for a run of one file.
Element FileProgress() {
  // The box carries the kFileProgress name, which is the name it is folded by. The trailing
  // 10-pixel spacer lies inside the box, so folding it removes the gap along with the label and
  // bar.
  return Element::Of(K::VerticalBox)
      .Named(pw::kFileProgress)
      .WithTextFlag()
      .Key("SPACING", "0")
      .Add(Element::Of(K::Text, pw::kFileLabel, "Starting..."))
      .Add(Bar(pw::kFileBar))
      .Add(Spacer(10));
}

Element CentredAbort() {
  return Element::Of(K::SingleBox)
      .Key("EXPAND", "no")
      .Key("ALIGN", "center")
      .Add(Element::Of(K::Button, pw::kAbort, "Abort").Flags(1).MinSize(120, 0));
}

Description Build() {
  // The log is the third child, so it takes every pixel of height beyond the required one.
  Element column = Element::Of(K::VerticalBox)
                       .Key("EXPAND", "item:3")
                       .Key("SPACING", "0")
                       .Add(ReportButtons())
                       .Add(Spacer(10))
                       .Add(Element::Of(K::Editor, pw::kLog).Flags(kReadOnly).MinSize(350, 120))
                       .Add(Spacer(10))
                       .Add(FileProgress())
                       .Add(Element::Of(K::Text, pw::kStatusLabel, "Starting..."))
                       .Add(Bar(pw::kCompileBar))
                       .Add(Spacer(5))
                       .Add(Bar(pw::kTestBar))
                       .Add(Spacer(15))
                       .Add(CentredAbort());
  Description d;
  d.root = Element::Of(K::Window, pw::kWindow, "Vorantis")
               .Flags(0x00CE0000)
               .Key("MARGIN", "10")
               .Key("FORCESIZE", "yes")
               .Key("INVISIBLE", "yes")
               .Add(std::move(column));
  // Return and Escape both act as a press of the Abort gadget.
  d.shortcuts = {{kReturnKey, pw::kAbort}, {kEscapeKey, pw::kAbort}};
  return d;
}

}  // namespace

const Description& ProgressWindowDescription() {
  // The description is built only on the first call, and later calls return the same object. C++
  // runs this initialisation once, even when the first calls come from several threads at once.
  static const Description description = Build();
  return description;
}

}  // namespace vorantis
