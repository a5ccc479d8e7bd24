// The C library functions that compiled code calls in a freestanding build: block moves and
// fills within the program's own segment, as string instructions.
#include <cstddef>

extern "C" {

void* memset(void* target, int value, std::size_t count) {
    void* at = target;
    asm volatile("rep stosb" : "+D"(at), "+c"(count) : "a"(value) : "memory");
    return target;
}

void* memcpy(void* target, const void* source, std::size_t count) {
    void* to = target;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return target;
}

void* memmove(void* target, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(target);
    auto* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + count) return memcpy(target, source, count);
    to += count - 1;
    from += count - 1;
    asm volatile("std; rep movsb; cld" : "+D"(to), "+S"(from), "+c"(count) : : "memory", "cc");
    return target;
}

}  // extern "C"
