#pragma once

// Row definitions the module protocols' tables share beside RtfFrame's
// centred one.
namespace RelayProtocol {

// A table that stands indented under the header, left-aligned (RtfFrame::row's
// definition).
constexpr const char* IndentedRow = "\\trowd\\trgaph50\\trql\\trleft300";

} // namespace RelayProtocol
