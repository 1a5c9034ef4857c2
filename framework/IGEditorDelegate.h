#pragma once

#include "framework/IEditorDelegate.h"

namespace dyx
{

// The editor-delegate layer that the graphical editor attaches to. It adds nothing of its own here:
// the plug-in's class chain names it, and it is where members only a graphical editor needs would go.
class IGEditorDelegate : public IEditorDelegate
{
public:
    explicit IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}
};

} // namespace dyx
