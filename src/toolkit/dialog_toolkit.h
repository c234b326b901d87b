#pragma once
// The part of the windowing toolkit that the dialog engine needs: windows and gadgets addressed
// by number, gadget lists, required sizes and a few system metrics. It carries no Qt type, so the
// engine can be driven by the Qt implementation or by a stand-in with fixed sizes.

#include <functional>
#include <string>

namespace vorantis {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

enum class WindowState { Normal, Maximized, Minimized };

/// Asks the toolkit to choose a free number for a new window or gadget.
constexpr int kAnyNumber = -1;

/// Window style bits, as carried by window description records.
namespace window_flags {
constexpr int kTitleBar = 0x00C00000;
constexpr int kSystemMenu = 0x00080000;
constexpr int kSizingFrame = 0x00040000;
constexpr int kMinimizeBox = 0x00020000;
constexpr int kMaximizeBox = 0x00010000;
constexpr int kHidden = 0x10000000;
}  // namespace window_flags

enum class GadgetKind {
  Button,
  CheckBox,
  Image,
  OptionButton,
  List,
  ColumnList,
  Tree,
  Container,
  ComboBox,
  Text,
  StringField,
  Panel,
  ScrollArea,
  Frame,
  Editor,
  ScrollBar,
  ProgressBar,
  Splitter,
  ShortcutField,
  ImageButton,
  TrackBar,
  Hyperlink
};

/// Everything one creation call may carry; each kind reads only its own fields.
struct GadgetRequest {
  GadgetKind kind = GadgetKind::Button;
  int number = kAnyNumber;
  int flags = 0;
  std::string text;
  int minimum = 0;  // scroll bar, progress bar, track bar
  int maximum = 0;
  int page = 0;        // scroll bar
  int innerWidth = 0;  // scroll area
  int innerHeight = 0;
  int step = 0;
  int columnWidth = 0;  // column list: width of the column it is created with
  int colour = 0;       // hyperlink: 0xRRGGBB
  int firstPane = 0;    // splitter: the two pane containers
  int secondPane = 0;
};

/// Windows and gadgets by number. Every creation places the new widget at 0,0 with size 0x0;
/// the dialog engine sizes it afterwards.
class DialogToolkit {
 public:
  virtual ~DialogToolkit() = default;

  /// Opens a window (hidden while flags carry kHidden) and makes it the current gadget list.
  /// `number` may be kAnyNumber; `owner` 0 for a free window. Returns the number, 0 on failure.
  virtual int OpenWindow(int number, Rect inner, const std::string& title, int flags,
                         int owner) = 0;
  /// Closes the window and destroys its gadgets.
  virtual void CloseWindow(int window) = 0;
  /// Sets the inner size and, when `outer` is given, the outer top-left corner.
  virtual void ResizeWindow(int window, const Point* outer, Size inner) = 0;
  virtual Size WindowInnerSize(int window) = 0;
  virtual Point WindowOuterPosition(int window) = 0;
  virtual WindowState GetWindowState(int window) = 0;
  virtual void MaximizeWindow(int window) = 0;
  /// The window cannot be made smaller than this inner size.
  virtual void SetWindowMinimumSize(int window, Size inner) = 0;
  virtual void ShowWindow(int window, bool visible) = 0;
  virtual void DisableWindow(int window, bool disabled) = 0;
  virtual void SetWindowTitle(int window, const std::string& title) = 0;
  /// A press of the virtual key `keyCode` in the window becomes a menu event `eventNumber`.
  virtual void AddShortcut(int window, int keyCode, int eventNumber) = 0;
  /// Size of the primary screen.
  virtual Size ScreenSize() = 0;
  /// Total width and height that a standard overlapped frame adds around the inner area.
  virtual Size FrameSize() = 0;

  /// Creates a gadget in the current gadget list. Containers, scroll areas and panels become
  /// the current gadget list. Returns the number (the toolkit's choice for kAnyNumber).
  virtual int CreateGadget(const GadgetRequest& request) = 0;
  virtual void ResizeGadget(int gadget, Rect rect) = 0;
  virtual void HideGadget(int gadget, bool hidden) = 0;
  virtual void DisableGadget(int gadget, bool disabled) = 0;
  /// Size the gadget needs for its current content.
  virtual Size RequiredSize(int gadget) = 0;
  /// The gadget's current size.
  virtual Size GadgetSize(int gadget) = 0;
  virtual void SetGadgetText(int gadget, const std::string& text) = 0;
  /// Check box state, progress value, selected entry (-1 none) depending on the kind.
  virtual int GetGadgetState(int gadget) = 0;
  virtual void SetGadgetState(int gadget, int state) = 0;

  virtual void AddGadgetItem(int gadget, int position, const std::string& text, int flags) = 0;
  virtual void SetGadgetItemText(int gadget, int position, const std::string& text) = 0;
  virtual void AddGadgetColumn(int gadget, int position, const std::string& title, int width) = 0;
  virtual void RemoveGadgetColumn(int gadget, int column) = 0;
  virtual void SetGadgetColumnTitle(int gadget, int column, const std::string& title) = 0;

  /// Returns to the gadget list that was current before the last one was opened.
  virtual void CloseGadgetList() = 0;
  /// Makes the inside of a container gadget the current gadget list again.
  virtual void OpenGadgetList(int gadget) = 0;
  /// Adds a tab page to a panel; the page becomes the current gadget list.
  virtual void AddTab(int panel, int index, const std::string& title) = 0;
  virtual void SetTabTitle(int panel, int index, const std::string& title) = 0;

  /// Height of one line of a list gadget.
  virtual int ListItemHeight(int gadget) = 0;
  /// The system's three-dimensional edge height.
  virtual int EdgeHeight() = 0;
  /// The system's border width.
  virtual int BorderWidth() = 0;
  /// Height of a frame gadget's current title in the frame's font.
  virtual int FrameTitleHeight(int frame) = 0;
  virtual int PanelTabRowHeight(int panel) = 0;
  /// The area inside a panel below its tab row.
  virtual Size PanelPageSize(int panel) = 0;
  /// Scrollable size of a scroll area; -1 leaves a dimension as it is.
  virtual void SetScrollAreaInnerSize(int gadget, int width, int height) = 0;
  /// Smallest size of a splitter pane (0 or 1) along the splitter's axis.
  virtual void SetSplitterPaneMinimum(int splitter, int pane, int minimum) = 0;
  /// Calls `handler` whenever the gadget changes size; lives as long as the gadget.
  virtual void OnGadgetResized(int gadget, std::function<void()> handler) = 0;
};

}  // namespace vorantis
