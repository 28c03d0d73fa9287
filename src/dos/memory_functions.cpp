// The memory functions gcc may call even in freestanding code (for block
// copies and clears it does not expand inline). Near pointers only: ES = DS.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    void* d = to;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(from), "+c"(count) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    if (to <= from) return memcpy(to, from, count);
    // Backwards from the last byte, so an overlapping source is read first.
    void* d = static_cast<char*>(to) + count - 1;
    const void* s = static_cast<const char*>(from) + count - 1;
    asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
                 : "+D"(d), "+S"(s), "+c"(count)
                 :
                 : "memory");
    return to;
}

void* memset(void* to, int value, size_t count) {
    void* d = to;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}

}
