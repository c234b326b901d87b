#pragma once
// What a person does to windows and gadgets, for tests that drive the real toolkit: each
// action goes through Qt's input handling as a click or key press would.

#include "toolkit/qt_toolkit.h"

namespace vorantis {

/// Clicks a button, check box, option button or hyperlink with the mouse.
void ClickGadget(QtToolkit& toolkit, int gadget);
/// Presses and releases the key of a virtual-key code in the window (focus in the window).
void PressKey(QtToolkit& toolkit, int window, int virtualKey);
/// Presses the key while the keyboard focus is on the gadget.
void PressKeyOnGadget(QtToolkit& toolkit, int gadget, int virtualKey);
/// Clicks the window's close box.
void ClickCloseBox(QtToolkit& toolkit, int window);
/// Types text into a string field.
void TypeText(QtToolkit& toolkit, int gadget, const std::string& text);
/// Resizes the window as dragging its frame would.
void DragWindowSize(QtToolkit& toolkit, int window, Size inner);

}  // namespace vorantis
