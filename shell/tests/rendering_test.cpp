/*
 * Checks GPU detection against a made-up device folder. Each case fills the folder with plain
 * files, so the answer has to come from entry names, not from real devices.
 */
#include "platform/linux/rendering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using veko::shell::platform::gpu_render_node_present;

TEST(Rendering, OnlyARenderNodeCountsAsAGpu) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("veko-dri-" + std::to_string(getpid()));
  struct Case {
    const char* name;
    std::initializer_list<const char*> entries;
    bool present;
  } cases[] = {
      {"a render node beside a card", {"card0", "renderD128"}, true},
      {"a card without a render node (display only)", {"card0", "by-path"}, false},
      {"an empty folder", {}, false},
  };
  for (const auto& c : cases) {
    // Clears the previous case's entries; a leftover renderD128 would make the later cases report
    // a GPU.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* e : c.entries) std::ofstream(root / e).put('x');
    EXPECT_EQ(gpu_render_node_present(root), c.present) << c.name;
  }
  fs::remove_all(root);
  EXPECT_FALSE(gpu_render_node_present(root)) << "no such folder";
}
