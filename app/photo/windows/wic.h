#pragma once
// What the photo decoder and encoder share on Windows: counted references to COM objects,
// COM for the calling thread, and the Windows Imaging Component's factory.

#include <objbase.h>
#include <wincodec.h>

#include <string>
#include <utility>

namespace lumetra {

// Holds one reference to a COM object and releases it on every way out of a scope.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }

    // For the out-parameter of a call that hands over a new reference.
    T** put() {
        reset();
        return &object_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_) std::exchange(object_, nullptr)->Release();
    }

private:
    T* object_ = nullptr;
};

// COM in the multi-threaded apartment for the life of the object. A thread that is already
// in another apartment keeps it (COM works there too) and is not uninitialised by us.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool ready() const { return ready_; }

private:
    bool ready_ = false;
    bool initialised_ = false;
};

// The imaging factory, or an empty reference when WIC is not there.
ComRef<IWICImagingFactory> createWicFactory();

// The reason a WIC call failed, for messages: "the Windows Imaging Component failed
// (0x88982F50)". WIC's own codes have no system text to look up.
std::string wicFailure(HRESULT result);

}  // namespace lumetra
