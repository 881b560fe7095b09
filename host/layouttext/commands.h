// kbtool's layout-text subcommands, for its dispatcher (host/kbtool/main.cpp reads the
// command line and hands each its operands):
//
//   kbtool CONFIG export FILE [OUT.json]   code file FILE as JSON (OUT "-": standard output)
//   kbtool CONFIG import IN.json FILE      IN.json into code file FILE, after checking all of it
//   kbtool CONFIG diff A B                 the differences, each side a code file or JSON
//
// Exit status: export and import 0 done, 1 a file could not be read or written, 2 the
// input is no valid layout of CONFIG (and nothing was written); diff 0 equal, 1
// different, 2 an error. Only plain files are read. Export replaces no OUT.json that
// is read-only or no plain file, nor FILE itself (status 1). Messages go to stderr,
// one line, "kbtool: " first. Each runs in the active configuration, on the simulated
// PC's files.
#pragma once

namespace layouttext {

int export_layout(const char *file, const char *out);
int import_layout(const char *in, const char *file);
int diff_layouts(const char *a, const char *b);

} // namespace layouttext
