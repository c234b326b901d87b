/*
 * Describes the scanning window: a framed text naming the directory being scanned, beside an Abort
 * button. Return and Escape both map to Abort, and the description is built once into a shared
 * static.
 */
#include "window_descriptions.h"

namespace vorantis {
namespace {

using K = ElementKind;
namespace sc = scanning_window;

constexpr int kReturnKey = 13;
constexpr int kEscapeKey = 27;

Description Build() {
  Element scanned = Element::Of(K::Container)
                        .Flags(4)
                        .MinSize(400, 0)
                        .Key("MARGIN", "5")
                        .Add(Element::Of(K::Text, sc::kDirectoryText, "Scanning directories..."));
  Element abort = Element::Of(K::Button, sc::kAbort, "Abort").Flags(1).MinSize(80, 0);
  Description d;
  // The engine adds the system menu with its close box to the title bar.
  d.root = Element::Of(K::Window, -1, "Exploring filesystem, please wait...")
               .Flags(0x00C00000)
               .Key("MARGIN", "5")
               .Add(Element::Of(K::HorizontalBox).Key("SPACING", "5").Add(scanned).Add(abort));
  d.shortcuts = {{kReturnKey, sc::kAbort}, {kEscapeKey, sc::kAbort}};
  return d;
}

}  // namespace

const Description& ScanningWindowDescription() {
  static const Description description = Build();
  return description;
}

}  // namespace vorantis
