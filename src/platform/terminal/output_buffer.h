// A fixed buffer for what goes to the terminal, handed on in large writes as it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::terminal {

class OutputBuffer {
public:
    // Called with each full buffer and at flush(): writes the bytes on (all of them).
    using Sink = void (*)(const char* bytes, std::size_t size, void* context);

    OutputBuffer(char* storage, std::size_t capacity, Sink sink, void* context)
        : storage_(storage), capacity_(capacity), sink_(sink), context_(context) {}

    void put(char c) {
        if (used_ == capacity_) flush();
        storage_[used_++] = c;
    }
    void put(const char* text, std::size_t size) {
        while (size > 0) {
            if (used_ == capacity_) flush();
            std::size_t part = capacity_ - used_ < size ? capacity_ - used_ : size;
            std::memcpy(storage_ + used_, text, part);
            used_ += part;
            text += part;
            size -= part;
        }
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    // A number in decimal, without leading zeros.
    void put_decimal(unsigned value) {
        char digits[10];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (count) put(digits[--count]);
    }
    // Hands on what the buffer holds.
    void flush() {
        if (used_) sink_(storage_, used_, context_);
        total_ += used_;
        used_ = 0;
    }
    // Bytes handed on or waiting, since the buffer was made.
    std::uint64_t total() const { return total_ + used_; }

private:
    char* storage_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
    Sink sink_;
    void* context_;
};

}  // namespace platform::terminal
