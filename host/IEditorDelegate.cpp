/*
 * Builds the fixed-size parameter list at construction.
 */
#include "host/IEditorDelegate.h"

namespace dyx
{

// A negative nParams becomes 0; mNumParams must stay declared before mParams, which reads it.
IEditorDelegate::IEditorDelegate(int nParams)
    : mNumParams(nParams > 0 ? nParams : 0), mParams(std::make_unique<IParam[]>(mNumParams))
{
}

} // namespace dyx
