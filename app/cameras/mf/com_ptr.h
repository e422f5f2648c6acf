#pragma once
// A counted reference to a COM object: released when it goes, AddRef'd when copied.

#include <unknwn.h>

#include <utility>

namespace lumetra {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* raw) {
        ComPtr p;
        p.raw_ = raw;
        return p;
    }
    ComPtr(const ComPtr& other) : raw_(other.raw_) {
        if (raw_ != nullptr) raw_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (raw_ != nullptr) std::exchange(raw_, nullptr)->Release();
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For the out-parameter of a call that hands over a new reference.
    T** put() {
        reset();
        return &raw_;
    }
    template <typename U>
    ComPtr<U> as() const {
        ComPtr<U> out;
        if (raw_ != nullptr) raw_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.put()));
        return out;
    }

private:
    T* raw_ = nullptr;
};

}  // namespace lumetra
