#pragma once
// Bytes for standard output, gathered so that a character-at-a-time writer
// costs one write per flush, not one per byte. The buffer lives in the
// emergency record, so an ending signal still writes what it holds.
#include <string_view>

namespace veltrane {

void appendStreamOutput(std::string_view bytes, bool toTerminal);
// Writes everything buffered; called before every wait and at the end.
void flushStreamOutput(bool toTerminal);

}  // namespace veltrane
