#pragma once

#include <unknwn.h>

#include <memory>

namespace morvex {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

// One reference to a COM object (the XML reader, its input, a stream, an image decoder), released
// on every way out of the scope that holds it.
template <typename Interface>
using ComReference = std::unique_ptr<Interface, ComRelease>;

} // namespace morvex
