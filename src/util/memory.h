#pragma once

/**
 * Lets the allocator keep large freed blocks for reuse instead of returning
 * them to the system at once: photos of tens of megabytes are decoded one
 * after the other, and a fresh mapping for each costs page faults on every
 * page (about 2 ms per megapixel). Call once at program start.
 */
void KeepLargeBuffersForReuse();
