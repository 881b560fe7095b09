/* The key names' share of INIT_TABLES (keynames.cpp). */
#ifndef CAPTURE_KEYNAMES_H
#define CAPTURE_KEYNAMES_H

/* The live name tables to the build's names: the standard ones, or in the 120-key
 * builds the short forms, with the right-arrow entries blank. */
void INIT_KEYNAMES(void);

#endif
