#pragma once
// The root of a dialog: a toolkit window holding one child, and the dialog-level operations.

#include <memory>
#include <string>

#include "description.h"
#include "single_child_object.h"

namespace vorantis {

/// Where a dialog was left, so that it can reopen there. -1 stands for a value not known.
struct WindowPlacement {
  int x = -1;
  int y = -1;
  int width = -1;  // inner size
  int height = -1;
  bool maximized = false;
};

class DialogWindow : public SingleChildObject {
 public:
  /// Opens the (hidden) window for the record; the title bar, system menu and close box are
  /// added unless "CLOSEBUTTON" is "NO".
  DialogWindow(const Element& record, BuildContext& context, int owner);
  /// Closes the window if CloseDialog has not.
  ~DialogWindow() override;

  Size CalculateSize() override;
  void Resize(Rect rect) override { PlaceChild({0, 0, rect.width, rect.height}); }

  int WindowNumber() const { return window_; }
  /// Gadget number of the element named `name` (any case), 0 when none.
  int GadgetByName(const std::string& name);
  /// Folds (state true) or unfolds a named part and lays the window out again; an unknown
  /// name changes nothing.
  void FoldByName(const std::string& name, bool state);
  void UpdateTitleAndTexts();
  /// Recomputes the required size; a window with a title bar or sizing frame keeps its size
  /// (with "FORCESIZE" it only grows), any other is resized to it.
  void Relayout();
  /// Lays the content out in the window's current inner size.
  void FitToWindow();
  /// Stores the placement (when given), closes the window and destroys the object tree.
  void CloseDialog(WindowPlacement* placement);

  bool HasAnyFlag(int bits) const { return (record_.flags & bits) != 0; }
  bool ForceSize() const;

 private:
  friend std::unique_ptr<DialogWindow> OpenDialog(const Description&, DialogToolkit&, int,
                                                  const WindowPlacement*);
  std::shared_ptr<const Description> description_;  // the records the tree refers to
  int window_ = 0;
};

/// Builds the dialog from the description and shows it (unless "INVISIBLE" is "YES"), laid out
/// at its required size (or the placement's) and centred unless the placement has a position.
/// Returns nullptr when the root is not a window or the window cannot be opened. The toolkit
/// must outlive the dialog; the description is copied and kept with the dialog.
std::unique_ptr<DialogWindow> OpenDialog(const Description& description, DialogToolkit& toolkit,
                                         int owner, const WindowPlacement* placement);

}  // namespace vorantis
