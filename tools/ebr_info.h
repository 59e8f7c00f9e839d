// ebr-tool info: what is inside ".ebr" files, read by the demo's own reader — the parts with
// their names and counts, the extent and radius, whether each part is a closed surface, every
// fault the reader repairs, worded as the demo's stderr line, and faces pointing inward on a
// closed model — as text or JSON.
#pragma once

// argv[first…] are the sub-command's arguments. Status 0 when every file is well-formed, 2
// when a file has faults (it was still read, as the demo would read it), 1 on an error (bad
// usage, a file that cannot be opened or does not begin like an ".ebr" file).
int infoCommand(int argc, char** argv, int first);
