#include "framework/IPlugAPIBase.h"

namespace dyx
{

void IPlugAPIBase::RestoreState(const ChunkBuffer& chunk)
{
    // The position LoadState reaches is of no use here: short chunks have already been dealt
    // with by the readers, and trailing bytes are ignored.
    LoadState(chunk, 0);
    // The host's automation view must show the restored values, not the old ones.
    for (int i = 0; i < NParams(); ++i)
        SendParamValueToHost(i, GetParam(i)->GetNormalisedValue());
    SendParamValuesToEditor();
    IncrementChangeCount();
}

} // namespace dyx
