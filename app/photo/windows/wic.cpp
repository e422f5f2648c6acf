/*
 * Joins the calling thread to COM, creates the WIC factory and turns failed results into message
 * text.
 */
#include "app/photo/windows/wic.h"

#include <cstdio>

namespace lumetra {

ComApartment::ComApartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE, for a thread already in this apartment, counts as success too and must also be
    // matched by CoUninitialize.
    initialised_ = SUCCEEDED(result);
    ready_ = initialised_ || result == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
    if (initialised_) CoUninitialize();
}

ComRef<IWICImagingFactory> createWicFactory() {
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.putVoid()))) {
        factory.reset();
    }
    return factory;
}

std::string wicFailure(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("the Windows Imaging Component failed (") + code + ")";
}

}  // namespace lumetra
