// The container parsers. Each is called by opencontainer or listcontainer (formats/tags.h)
// with the entry open; each returns a new list (possibly empty), whose items' parent links the
// caller sets afterwards. Each lists its layout's directory (formats/directory.h) through
// formats/listing.h; the list* forms also give the list slot of every directory item (see
// listdirectory), when slots is given.
// Public names: readorip, listbigf, listshp, listc0fb, listqpp.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/entry.h"

EntryList* readorip(Entry* container);

EntryList* listbigf(Entry* archive, std::vector<int32_t>* slots);
EntryList* listshp(Entry* container, std::vector<int32_t>* slots);
EntryList* listc0fb(Entry* container, std::vector<int32_t>* slots);
EntryList* listqpp(Entry* container, std::vector<int32_t>* slots);
