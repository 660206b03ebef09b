// The key help: a card of every key and mouse action drawn over the image view in the built-in
// font, until the next key or click, which it takes for nothing else.
//
// Public names: helplines, showhelp.
#pragma once
#include <cstdint>

// The card's lines, ending with a null.
extern const char* const helplines[];

// Shows the card, waits for a key or a click and puts the view back as it was.
void showhelp();
