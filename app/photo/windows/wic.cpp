#include "app/photo/windows/wic.h"

namespace lumetra {

ComApartment::ComApartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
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

}  // namespace lumetra
