// Owning holders for GLib references, so the release runs on every way out of a scope.
#pragma once

#include <glib-object.h>

#include <memory>

namespace veko::shell::platform {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* p) const {
    Release(p);
  }
};

// One reference to a GObject, or to another reference-counted GLib type with its own release.
template <typename T, auto Release = &g_object_unref>
using GPtr = std::unique_ptr<T, ReleaseWith<Release>>;

// A string GLib allocated and the caller must g_free.
using GCharPtr = std::unique_ptr<char, ReleaseWith<&g_free>>;
using GErrorPtr = GPtr<GError, &g_error_free>;
using GVariantPtr = GPtr<GVariant, &g_variant_unref>;

}  // namespace veko::shell::platform
