// kbtool's layout-text commands, for its dispatcher:
//
//   kbtool CONFIG export FILE [OUT.json]   code file FILE as JSON (standard output without OUT.json)
//   kbtool CONFIG import IN.json FILE      IN.json into code file FILE, after checking all of it
//   kbtool CONFIG diff A B                 the differences, each side a code file or JSON
//
// Exit status: export and import 0 done, 1 a file could not be read or written, 2 the
// input is no valid layout of CONFIG (and nothing was written); diff 0 equal, 1
// different, 2 an error. Only plain files are read. Export replaces no OUT.json that
// is read-only or no plain file, nor FILE itself (status 1). Messages go to stderr,
// one line, "kbtool: " first.
#pragma once

namespace layouttext {

// The usage lines of the three commands.
extern const char *const USAGE;

// Runs command NAME with its ARGC arguments ARGV (those after the command's name) in
// the active configuration, on the simulated PC's files: its exit status, or -1 when
// NAME is none of the three or the arguments do not fit it.
int command(const char *name, int argc, char **argv);

} // namespace layouttext
