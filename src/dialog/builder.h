#pragma once
// Builds the layout object tree of a description, creating every gadget on the way.

#include <memory>

#include "dialog_object.h"

namespace vorantis {

/// Builds the object for `record` and, recursively, its children; item and column records go
/// to their parent as entries. Returns nullptr for a kind outside the table.
std::unique_ptr<DialogObject> BuildObject(const Element& record, BuildContext& context);

/// Creates the object of a non-window record without its children; nullptr for an unknown kind.
std::unique_ptr<DialogObject> CreateObject(const Element& record, BuildContext& context);

/// Adds the children, finishes the object and applies "DISABLED", "INVISIBLE" and "FOLDED".
void CompleteObject(DialogObject& object, BuildContext& context);

}  // namespace vorantis
