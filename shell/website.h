#pragma once

// The address of the program's web site: the caption of the help menu's
// web-site item and the help topic of context 3 both show it.
inline constexpr char kWebSiteAddress[] = "www.lumidex.example";
