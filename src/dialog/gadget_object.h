#pragma once
// The leaves of a dialog: one toolkit gadget each, sized naturally, fixed, or in whole lines.

#include "dialog_object.h"

namespace vorantis {

class GadgetObject : public DialogObject {
 public:
  /// Creates the toolkit gadget of the record's kind in the current gadget list.
  GadgetObject(const Element& record, DialogToolkit& toolkit);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  /// Column lists, trees and combo boxes take item and column records; others ignore them.
  void AddEntry(const Element& entry) override;

  /// Whether the kind is a gadget leaf (and not a container or layout element).
  static bool IsGadgetKind(int kind);

 protected:
  void UpdateOwnTexts() override;

 private:
  enum class Variant { Natural, Fixed, LineHeight };
  static constexpr size_t kMaxEntries = 100;

  bool KeepsEntries() const;
  Size LineHeightSize();

  Variant variant_ = Variant::Natural;
  bool textUpdate_ = false;
  bool columnsStarted_ = false;
  std::vector<const Element*> entries_;
};

}  // namespace vorantis
