// The container parsers. Each is called by opencontainer with the entry open; each returns a
// new list (possibly empty), whose items' parent links opencontainer sets afterwards. Each
// lists its layout's directory (formats/directory.h) through formats/listing.h.
// The list* forms also give the list slot of every directory item (see listdirectory).
// Public names: readbigf, readshp, readorip, readc0fb, readqpp, listbigf, listshp, listc0fb,
// listqpp.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/entry.h"

EntryList* readbigf(Entry* archive);
EntryList* readshp(Entry* container);
EntryList* readorip(Entry* container);
EntryList* readc0fb(Entry* container);
EntryList* readqpp(Entry* container);

EntryList* listbigf(Entry* archive, std::vector<int32_t>* slots);
EntryList* listshp(Entry* container, std::vector<int32_t>* slots);
EntryList* listc0fb(Entry* container, std::vector<int32_t>* slots);
EntryList* listqpp(Entry* container, std::vector<int32_t>* slots);
