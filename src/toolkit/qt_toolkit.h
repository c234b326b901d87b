#pragma once
// The toolkit over Qt 6 Widgets: numbered windows and gadgets, gadget lists, an event queue,
// message boxes and requesters. The header carries no Qt type.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/dialog_toolkit.h"
#include "toolkit/toolkit_event.h"

namespace vorantis {

class QtToolkit : public DialogToolkit {
 public:
  /// Whether a window can be shown: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
  static bool DisplayAvailable();
  /// Starts Qt's application object when none runs yet. Returns nullptr and fills *error when
  /// there is no display.
  static std::unique_ptr<QtToolkit> Create(std::string* error);
  ~QtToolkit() override;

  int OpenWindow(int number, Rect inner, const std::string& title, int flags, int owner) override;
  void CloseWindow(int window) override;
  void ResizeWindow(int window, const Point* outer, Size inner) override;
  Size WindowInnerSize(int window) override;
  Point WindowOuterPosition(int window) override;
  WindowState GetWindowState(int window) override;
  void MaximizeWindow(int window) override;
  void SetWindowMinimumSize(int window, Size inner) override;
  void ShowWindow(int window, bool visible) override;
  void DisableWindow(int window, bool disabled) override;
  void SetWindowTitle(int window, const std::string& title) override;
  void AddShortcut(int window, int keyCode, int eventNumber) override;
  Size ScreenSize() override;
  Size FrameSize() override;

  int CreateGadget(const GadgetRequest& request) override;
  void ResizeGadget(int gadget, Rect rect) override;
  void HideGadget(int gadget, bool hidden) override;
  void DisableGadget(int gadget, bool disabled) override;
  Size RequiredSize(int gadget) override;
  Size GadgetSize(int gadget) override;
  void SetGadgetText(int gadget, const std::string& text) override;
  int GetGadgetState(int gadget) override;
  void SetGadgetState(int gadget, int state) override;
  void AddGadgetItem(int gadget, int position, const std::string& text, int flags) override;
  void SetGadgetItemText(int gadget, int position, const std::string& text) override;
  void AddGadgetColumn(int gadget, int position, const std::string& title, int width) override;
  void RemoveGadgetColumn(int gadget, int column) override;
  void SetGadgetColumnTitle(int gadget, int column, const std::string& title) override;
  void CloseGadgetList() override;
  void OpenGadgetList(int gadget) override;
  void AddTab(int panel, int index, const std::string& title) override;
  void SetTabTitle(int panel, int index, const std::string& title) override;
  int ListItemHeight(int gadget) override;
  int EdgeHeight() override;
  int BorderWidth() override;
  int FrameTitleHeight(int frame) override;
  int PanelTabRowHeight(int panel) override;
  Size PanelPageSize(int panel) override;
  void SetScrollAreaInnerSize(int gadget, int width, int height) override;
  void SetSplitterPaneMinimum(int splitter, int pane, int minimum) override;
  void OnGadgetResized(int gadget, std::function<void()> handler) override;

  // Windows, beyond what the dialog engine needs.
  bool WindowExists(int window) const;
  bool IsWindowVisible(int window);
  bool IsWindowDisabled(int window);
  std::string WindowTitle(int window);
  /// Brings the window to the front and gives it the keyboard focus.
  void ActivateWindow(int window);
  /// Saves a picture of the window's inner area as PNG. Returns false when it cannot.
  bool SaveScreenshot(int window, const std::string& path);

  // Gadget state and content.
  bool GadgetExists(int gadget) const;
  /// Position and size in the enclosing gadget list.
  Rect GadgetRect(int gadget);
  bool IsGadgetHidden(int gadget);
  bool IsGadgetDisabled(int gadget);
  std::string GetGadgetText(int gadget);
  /// Upper end of a progress bar, track bar or scroll bar.
  void SetGadgetMaximum(int gadget, int maximum);
  int GetGadgetMaximum(int gadget);
  int CountGadgetItems(int gadget);
  std::string GetGadgetItemText(int gadget, int position);
  std::vector<std::string> GadgetColumnTitles(int gadget);
  /// Appends `text` as the editor's new last line, coloured 0xRRGGBB; text written before
  /// keeps its colours. Constant work per line, however long the log.
  void AddColouredLine(int editor, const std::string& text, int rgb);
  int CountEditorLines(int editor);
  std::string EditorLine(int editor, int line);
  /// Colour (0xRRGGBB) of the first character of a line; -1 for an empty or missing line.
  int EditorLineColour(int editor, int line);

  // The event queue.
  /// The next event without waiting; type None when the queue is empty.
  ToolkitEvent PollEvent();
  /// Waits for the next event, at most `timeoutMs` milliseconds when it is not negative;
  /// type None after a time-out.
  ToolkitEvent WaitEvent(int timeoutMs = -1);
  /// For tests of the whole program: from now on, whenever a wait without a time limit finds
  /// no event (the program waits for the user), the close box of every visible, enabled
  /// window is clicked first.
  void CloseWindowsWhenWaiting();
  /// From now on every wait for the user (WaitEvent and message boxes) also ends once `ended`
  /// answers true, a wait as if it timed out, a box as if cancelled; it is asked a few times a
  /// second. For what Qt's event loop cannot see, such as a termination signal.
  void EndWaitsWhen(std::function<bool()> ended);

  // Modal questions. With a hook set, the hook answers and no dialog is shown.
  void SetRequesterHook(RequesterHook hook);
  void MessageBox(const std::string& title, const std::string& text);
  /// Chosen paths, empty when cancelled. `filter` holds "name|pattern" pairs joined by "|".
  std::vector<std::string> OpenFileRequester(const std::string& title, const std::string& initial,
                                             const std::string& filter, int filterIndex,
                                             bool multiple);
  /// The chosen path, empty when cancelled; *selectedFilter receives the filter in use.
  std::string SaveFileRequester(const std::string& title, const std::string& initial,
                                const std::string& filter, int filterIndex,
                                int* selectedFilter = nullptr);
  /// The chosen directory ending with "/", empty when cancelled.
  std::string PathRequester(const std::string& title, const std::string& initial);
  /// Opens the file with the desktop's default viewer, not waiting for it (a hook records
  /// it instead). Returns false when no viewer could be started.
  bool ShellOpen(const std::string& path);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  QtToolkit();
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorantis
