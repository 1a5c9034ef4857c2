#pragma once

#include "framework/IEditorDelegate.h"

namespace dyx
{

// The editor-delegate layer that the graphical editor attaches to.
class IGEditorDelegate : public IEditorDelegate
{
public:
    explicit IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}
};

} // namespace dyx
