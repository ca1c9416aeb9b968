#include "platform/single_instance.h"

#include <gio/gio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/linux/gobject_ptr.h"

namespace veko::shell::platform {

namespace {

constexpr const char* kObjectPath = "/com/veko/terminal/Instance";
constexpr const char* kInterface = "com.veko.terminal.Instance";
constexpr const char* kIntrospection =
    "<node><interface name='com.veko.terminal.Instance'>"
    "<method name='Open'><arg type='as' name='links' direction='in'/></method>"
    "</interface></node>";
// More than any launch hands over; a caller sending more is not one of ours.
constexpr std::size_t kMaxLinks = 16;
constexpr int kForwardTimeoutMs = 10000;

void debug(const char* what, const char* detail = "") {
  if (std::getenv("VEKO_DEBUG")) std::fprintf(stderr, "[veko-shell] %s%s\n", what, detail);
}

// Without a known session bus GLib would start one through X11: never do that for a check.
bool session_bus_known() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer data) {
  if (g_strcmp0(method, "Open") != 0 || !g_variant_is_of_type(params, G_VARIANT_TYPE("(as)"))) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown");
    return;
  }
  GVariantPtr list(g_variant_get_child_value(params, 0));
  std::vector<std::string> links;
  const gsize n = g_variant_n_children(list.get());
  for (gsize i = 0; i < n && i < kMaxLinks; ++i) {
    GVariantPtr s(g_variant_get_child_value(list.get(), i));
    links.emplace_back(g_variant_get_string(s.get(), nullptr));
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  debug("links handed over by a later launch");
  (*static_cast<OpenHandler*>(data))(std::move(links));
}

bool forward(GDBusConnection* bus, const std::string& name, const std::vector<std::string>& links) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  for (std::size_t i = 0; i < links.size() && i < kMaxLinks; ++i) g_variant_builder_add(&b, "s", links[i].c_str());
  GError* error = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, name.c_str(), kObjectPath, kInterface, "Open",
                                                g_variant_new("(as)", &b), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kForwardTimeoutMs, nullptr, &error));
  if (!reply) {
    GErrorPtr owned(error);
    std::fprintf(stderr, "[veko-shell] the running instance did not take the links: %s\n", error->message);
    return false;
  }
  return true;
}

}  // namespace

std::string instance_name(const std::string& identifier, const std::string& data_dir) {
  // FNV-1a: stable across builds, so every version of the program meets under one name.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : data_dir) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return identifier + ".p" + hex;
}

InstanceRole claim_single_instance(const std::string& name, const std::vector<std::string>& links,
                                   OpenHandler on_open) {
  if (!session_bus_known() || !g_dbus_is_name(name.c_str())) {
    debug("no session bus: a second instance cannot be detected");
    return InstanceRole::alone;
  }
  GError* error = nullptr;
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    GErrorPtr owned(error);
    debug("no session bus: a second instance cannot be detected: ", error->message);
    return InstanceRole::alone;
  }

  // Serve the method before owning the name, so a launch that sees the name can call it.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  // Lives as long as the process, like the registration that uses it.
  auto* handler = new OpenHandler(std::move(on_open));
  guint object =
      g_dbus_connection_register_object(bus.get(), kObjectPath, node->interfaces[0], &vtable, handler, nullptr, &error);
  if (!object) {
    GErrorPtr owned(error);
    debug("cannot serve the instance object: ", error->message);
    return InstanceRole::alone;
  }

  // DBUS_NAME_FLAG_DO_NOT_QUEUE (4): answered 1 when this process owns it, 3 when another does.
  for (int attempt = 0; attempt < 2; ++attempt) {
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
      debug("cannot ask for the instance name: ", error->message);
      g_clear_error(&error);
      break;
    }
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    if (answer == 1) {
      (void)bus.release();  // the connection lives as long as the process
      return InstanceRole::primary;
    }
    if (answer != 3) break;
    g_dbus_connection_unregister_object(bus.get(), object);
    object = 0;
    if (forward(bus.get(), name, links)) {
      g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
      return InstanceRole::handed_over;
    }
    // The holder may have been closing: try once more to take its place.
    object = g_dbus_connection_register_object(bus.get(), kObjectPath, node->interfaces[0], &vtable, handler, nullptr,
                                               nullptr);
  }
  debug("running without the single-instance guard");
  (void)bus.release();  // it may still serve the object registered on it
  return InstanceRole::alone;
}

}  // namespace veko::shell::platform
