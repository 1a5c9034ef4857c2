#pragma once

#include "host/Config.h"
#include "host/IParam.h"

#include <memory>

namespace dyx
{

// Owns the plug-in's parameter list: as many parameters as the configuration names, created
// once and never resized, so that an index always names the same object.
class IEditorDelegate
{
public:
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate() = default;
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    int NParams() const { return mNumParams; }
    // nullptr for an index outside the list.
    IParam* GetParam(int index) { return ValidIndex(index) ? &mParams[index] : nullptr; }
    const IParam* GetParam(int index) const { return ValidIndex(index) ? &mParams[index] : nullptr; }
    bool ValidIndex(int index) const { return index >= 0 && index < mNumParams; }

private:
    int mNumParams;
    std::unique_ptr<IParam[]> mParams;
};

} // namespace dyx
